/*
 * Exercises the deployment service through the JSON commands it answers. The fixture stages test
 * packages into an install tree under path("apps") and can run the service again on its own files
 * with start(). Each test drives a sequence of stage, activate, rollback and remove. It then
 * checks three things together: the answer envelope, the registry as read through getProducts and
 * getProductById, and the version directories and current link on disk. Failure tests also compare
 * the raw getProducts bytes before and after, so a refused request must leave both the registry
 * and the tree as they were. Quota and interruption tests use YDCrashPoint and YDZipExtractor to
 * reach the moment between measuring a package and extracting it.
 */
#include "DeploymentTest.h"
#include "JsonString.h"
#include "TestPackage.h"
#include "YDCrashPoint.h"
#include "YDDaemonError.h"
#include "YDZipExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

// Staging only unpacks the version and records it as STAGED: no current link is made and no
// temporary directory survives the request.
TEST_F(DeploymentTest, StageExtractsTheDataAndAnswersTheStagedVersion)
{
    // The name "  Shop\n" is given with stray whitespace on purpose; the expected record below
    // holds it trimmed to "Shop".
    TestPackage package("  Shop\n", "1.0");
    package.addFile("data/css/site.css", "p {}");
    package.addFile("scripts/install.sh", "exit 1");
    // The base URL "/shop/" has a trailing slash and yarlParams carries an integer beside it, so
    // both normalizations are checked.
    const QJsonObject answer = call(stageRequest(package.build(), R"({"baseUrl":"\/shop\/","extra":5})",
                                                 R"({"email":"admin@example.com","name":"B\u00fcro"})"));
    ASSERT_EQ(1, answer["status"].toInt()) << answer["errorString"].toString().toStdString();
    QJsonObject version = answer["data"].toObject();
    // lastUpdated depends on the clock, so it is taken out of the object and only checked to be
    // positive before the rest is compared whole.
    EXPECT_GT(version.take("lastUpdated").toInteger(), 0);
    EXPECT_EQ(QJsonObject({{"baseUrl", "/shop"}, {"name", "Shop"}, {"status", STAGED}, {"version", "1.0"},
                           {"userParams", QString::fromUtf8("email;#*admin@example.com;#*name;#*B\xc3\xbcro;#*")},
                           {"ydParams", "baseUrl;#*/shop;#*extra;#*5;#*"}}),
              version);

    EXPECT_TRUE(QFileInfo(path("apps/shop/1.0/index.html")).isFile());
    EXPECT_TRUE(QFileInfo(path("apps/shop/1.0/css/site.css")).isFile());
    EXPECT_FALSE(QFileInfo::exists(path("apps/shop/1.0/scripts")));
    EXPECT_FALSE(QFileInfo::exists(path("apps/shop/current")));
    // Nothing is left behind: no staging directory, no inspection directories.
    EXPECT_EQ(QStringList({"1.0"}), QDir(path("apps/shop")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // Hidden entries are listed too, so a leftover dot-directory from staging would make this
    // fail.
    EXPECT_TRUE(QDir(path("tmp")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(DeploymentTest, ProductsListEveryApplicationWithItsVersionsWithoutEnvelope)
{
    stage("Shop", "1.0");
    stage("Shop", "1.1");
    // Blog sits at /apps/blog, a two-level base URL, beside two versions of Shop.
    stage("Blog", "2.0", "/apps/blog");
    // getProducts answers the bare products object keyed by base URL, not the status/data envelope
    // the other commands answer with.
    const QJsonObject products = QJsonDocument::fromJson(answer(R"({"cmd":"getProducts"})")).object();
    // QJsonObject keeps its keys sorted, so "/apps/blog" comes before "/shop" whatever the staging
    // order.
    EXPECT_EQ(QStringList({"/apps/blog", "/shop"}), products.keys());
    const QJsonObject shop = products["/shop"].toObject();
    EXPECT_EQ("/shop", shop["baseUrl"].toString());
    EXPECT_EQ("Shop", shop["name"].toString());
    EXPECT_EQ(QStringList({"1.0", "1.1"}), shop["versions"].toObject().keys());
    // "/shop/" with its trailing slash is accepted, and the single read must equal the entry
    // getProducts gave for /shop.
    EXPECT_EQ(shop, call(idRequest("getProductById", "/shop/"))["data"].toObject());
    // getStatus carries no data, only the success status.
    EXPECT_EQ(QJsonObject({{"status", 1}}), call(R"({"cmd":"getStatus"})"));
}

// Activating a version turns the one active before it INACTIVE, while versions that were never
// activated stay STAGED.
TEST_F(DeploymentTest, ActivationSwitchesStatusesAndTheCurrentLink)
{
    stage("Shop", "1.0");
    stage("Shop", "1.1");
    stage("Shop", "1.2");
    expectSuccess(R"({"cmd":"activate","productId":"\/shop@1.0","execRunOnceScripts":0})");
    EXPECT_EQ((QMap<QString, int>{{"1.0", ACTIVE}, {"1.1", STAGED}, {"1.2", STAGED}}), statuses("/shop"));
    EXPECT_EQ(path("apps/shop/1.0"), currentTarget("/shop"));

    // A product id activates the newest staged version.
    expectSuccess(idRequest("activate", "/shop"));
    // 1.2 is the newest staged version, so it becomes ACTIVE; 1.0, which it replaces, goes
    // INACTIVE and 1.1 stays STAGED.
    EXPECT_EQ((QMap<QString, int>{{"1.0", INACTIVE}, {"1.1", STAGED}, {"1.2", ACTIVE}}), statuses("/shop"));
    // The current link is compared by its last path component only.
    EXPECT_EQ("1.2", QFileInfo(path("apps/shop/current")).symLinkTarget().section('/', -1));

    // Activating the active version again changes nothing.
    expectSuccess(idRequest("activate", "/shop@1.2"));
    EXPECT_EQ((QMap<QString, int>{{"1.0", INACTIVE}, {"1.1", STAGED}, {"1.2", ACTIVE}}), statuses("/shop"));

    // The staged set is now only {1.1}, so this activates 1.1; after it no version is STAGED, and
    // the next bare-id activation is refused.
    expectSuccess(idRequest("activate", "/shop"));
    EXPECT_EQ("No staged version of /shop to activate", call(idRequest("activate", "/shop"))["errorString"].toString());
}

// Rollbacks follow the activations backwards, most recent first, and a version left by a rollback
// is not returned to.
TEST_F(DeploymentTest, RollbacksWalkBackThroughTheActivations)
{
    for (const char* version : {"1.0", "1.1", "1.2"})
        stage("Shop", version);
    for (const char* id : {"/shop@1.0", "/shop@1.1", "/shop@1.2"})
        expectSuccess(idRequest("activate", id));

    // Activations were 1.0, 1.1, 1.2; the first rollback returns to 1.1 and marks 1.2 INACTIVE,
    // not STAGED.
    expectSuccess(idRequest("rollback", "/shop"));
    EXPECT_EQ((QMap<QString, int>{{"1.0", INACTIVE}, {"1.1", ACTIVE}, {"1.2", INACTIVE}}), statuses("/shop"));
    EXPECT_EQ(path("apps/shop/1.1"), currentTarget("/shop"));

    expectSuccess(idRequest("rollback", "/shop"));
    EXPECT_EQ((QMap<QString, int>{{"1.0", ACTIVE}, {"1.1", INACTIVE}, {"1.2", INACTIVE}}), statuses("/shop"));

    // After two rollbacks only 1.0 remains of the history, so a third rollback fails with status
    // 0.
    const QJsonObject answer = call(idRequest("rollback", "/shop"));
    EXPECT_EQ(0, answer["status"].toInt());
    EXPECT_EQ("No earlier active version of /shop to roll back to", answer["errorString"].toString());

    // A new activation starts from the version active now.
    expectSuccess(idRequest("activate", "/shop@1.2"));
    // The history is now 1.0 then 1.2, so the rollback goes to 1.0 and not to 1.1, which was
    // rolled away from.
    expectSuccess(idRequest("rollback", "/shop"));
    EXPECT_EQ(path("apps/shop/1.0"), currentTarget("/shop"));
}

TEST_F(DeploymentTest, ARestartedDaemonKeepsTheRegistryAndItsHistory)
{
    stage("Shop", "1.0");
    stage("Shop", "1.1");
    expectSuccess(idRequest("activate", "/shop@1.0"));
    expectSuccess(idRequest("activate", "/shop@1.1"));
    const QByteArray before = answer(R"({"cmd":"getProducts"})");

    // start() runs the service again on the same registry and tree; the getProducts bytes must
    // match exactly, and the rollback to 1.0 shows the activation history survived too.
    start();
    EXPECT_EQ(before, answer(R"({"cmd":"getProducts"})"));
    expectSuccess(idRequest("rollback", "/shop"));
    EXPECT_EQ(path("apps/shop/1.0"), currentTarget("/shop"));
}

// /apps/blog is installed at apps/apps/blog, so removal must also clear the shared parent
// apps/apps once nothing else lives there.
TEST_F(DeploymentTest, RemoveTakesVersionsFilesRecordsAndEmptyParents)
{
    stage("Blog", "1.0", "/apps/blog");
    stage("Blog", "1.1", "/apps/blog");
    stage("Wiki", "1.0", "/apps/wiki");
    expectSuccess(idRequest("activate", "/apps/blog@1.0"));

    // Removing takes every version, the active one included, with its files and registry rows; the
    // sibling wiki and the shared parent stay.
    expectSuccess(idRequest("remove", "/apps/blog"));
    EXPECT_FALSE(QFileInfo::exists(path("apps/apps/blog")));
    EXPECT_TRUE(QFileInfo::exists(path("apps/apps/wiki/1.0")));
    EXPECT_EQ("Unknown application /apps/blog", call(idRequest("getProductById", "/apps/blog"))["errorString"].toString());

    // With wiki gone the parent apps/apps is empty, so it goes too and the install root is left
    // empty.
    expectSuccess(idRequest("remove", "/apps/wiki"));
    EXPECT_EQ(QStringList(), QDir(path("apps")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_EQ(QJsonObject(), QJsonDocument::fromJson(answer(R"({"cmd":"getProducts"})")).object());

    // The base URL is free again, with a fresh history.
    stage("Blog", "2.0", "/apps/blog");
    // Activating the only staged version succeeds; the rollback after it fails because the removed
    // blog's history is not carried over.
    expectSuccess(idRequest("activate", "/apps/blog"));
    EXPECT_EQ("No earlier active version of /apps/blog to roll back to",
              call(idRequest("rollback", "/apps/blog"))["errorString"].toString());
}

// Restaging replaces the version's directory instead of merging into it, and keeps one registry
// row per version.
TEST_F(DeploymentTest, StagingAVersionAgainReplacesItsFilesUnlessItIsActive)
{
    TestPackage package("Shop", "1.0");
    package.addFile("data/old.html", "old");
    // The first 1.0 carries an extra old.html, which restaging 1.0 without it must drop.
    ASSERT_EQ(1, call(stageRequest(package.build(), R"({"baseUrl":"\/shop"})"))["status"].toInt());
    stage("Shop", "1.0");
    EXPECT_FALSE(QFileInfo::exists(path("apps/shop/1.0/old.html")));
    EXPECT_TRUE(QFileInfo::exists(path("apps/shop/1.0/index.html")));
    EXPECT_EQ(1, statuses("/shop").size());

    expectSuccess(idRequest("activate", "/shop@1.0"));
    TestPackage again("Shop", "1.0");
    const QJsonObject answer = call(stageRequest(again.build(), R"({"baseUrl":"\/shop"})"));
    // Once 1.0 is active, restaging it is refused as an invalid parameter.
    EXPECT_EQ(YD_ERROR_INVALID_PARAMETER, answer["errorCode"].toInt());
    EXPECT_EQ("Version 1.0 of /shop is active; activate another version before staging it again",
              answer["errorString"].toString());
}

// Each case is sent once and must fail with status 0, its code and a text containing its text,
// while the registry and tree stay as the two stagings left them.
TEST_F(DeploymentTest, FailedRequestsAnswerWithTheirCodeAndTextAndChangeNothing)
{
    stage("Shop", "1.0");
    stage("Blog", "1.0", "/apps/blog");
    TestPackage shop11("Shop", "1.1");
    const QString goodPackage = shop11.build();
    TestPackage noData("Shop", "1.3");
    noData.removeFile("data/index.html");
    TestPackage noDescriptor("Shop", "1.4");
    noDescriptor.removeFile("package_descriptor.xml");
    TestPackage badVersion("Shop", "../../x");
    TestPackage otherName("Other", "1.0");
    // A FIFO gives a path that exists but is not a regular file.
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(path("fifo.zip")).constData(), 0600));
    QFile notZip(path("not-a-zip.zip"));
    // not-a-zip.zip starts with "PK", the zip signature, so it must be refused for its content and
    // not only its first two bytes.
    ASSERT_TRUE(notZip.open(QIODevice::WriteOnly) && notZip.write("PK no zip") > 0);
    notZip.close();

    // payload is sent as is, code is the expected errorCode, and text is matched as a substring,
    // so a case such as the missing descriptor pins only part of the message.
    const struct {
        QByteArray payload;
        int code;
        QString text;
    } cases[] = {
        {"{\"cmd\":\"deploy\"}", YD_ERROR_INVALID_PARAMETER, "Unknown command deploy"},
        {"{\"cmd\":\"getStatus\"", YD_ERROR_INVALID_PARAMETER, "The request is not valid JSON"},
        {"[1,2]", YD_ERROR_INVALID_PARAMETER, "The request is not a JSON object"},
        {"{\"productId\":\"/shop\"}", YD_ERROR_INVALID_PARAMETER,
         "The request names no command: \"cmd\" must be a non-empty string"},
        {"{\"cmd\":\"getProductById\"}", YD_ERROR_INVALID_PARAMETER, "Missing argument \"productId\""},
        {idRequest("getProductById", "/nothing"), YD_ERROR_INVALID_PARAMETER, "Unknown application /nothing"},
        {idRequest("getProductById", "/shop@1.0"), YD_ERROR_INVALID_PARAMETER,
         "/shop@1.0 names a version; this command takes a product id such as /shop"},
        {stageRequest(goodPackage, "{}"), YD_ERROR_INVALID_PARAMETER,
         "Missing base URL: yarlParams must name it as \"baseUrl\""},
        {stageRequest(goodPackage, R"({"baseUrl":"\/..\/..\/etc"})"), YD_ERROR_INVALID_PARAMETER,
         "Base URL /../../etc is refused: it would lie outside the install directory"},
        {stageRequest("package.zip", R"({"baseUrl":"\/shop"})"), YD_ERROR_INVALID_PARAMETER,
         "Package path package.zip is refused: it must be absolute"},
        {stageRequest(path("missing.zip"), R"({"baseUrl":"\/shop"})"), YD_ERROR_FILE_ERROR,
         QString("Bad package %1: Can't read package file %1.").arg(path("missing.zip"))},
        {stageRequest(path("not-a-zip.zip"), R"({"baseUrl":"\/shop"})"), YD_ERROR_FILE_ERROR,
         QString("Bad package %1: %1 is not a zip archive").arg(path("not-a-zip.zip"))},
        {stageRequest(path("fifo.zip"), R"({"baseUrl":"\/shop"})"), YD_ERROR_FILE_ERROR,
         QString("Bad package %1: %1 is not a regular file").arg(path("fifo.zip"))},
        {stageRequest(noDescriptor.build(), R"({"baseUrl":"\/shop"})"), YD_ERROR_FILE_ERROR, "holds no package_descriptor.xml"},
        {stageRequest(noData.build(), R"({"baseUrl":"\/shop"})"), YD_ERROR_FILE_ERROR,
         "Bad package: its data/ directory cannot be extracted"},
        {stageRequest(badVersion.build(), R"({"baseUrl":"\/shop"})"), YD_ERROR_FILE_ERROR,
         "Version ../../x is refused: a name may not start with a dot"},
        {stageRequest(otherName.build(), R"({"baseUrl":"\/shop"})"), YD_ERROR_INVALID_PARAMETER,
         "Base URL /shop belongs to the application Shop, not to Other"},
        {stageRequest(goodPackage, R"({"baseUrl":"\/apps"})"), YD_ERROR_INVALID_PARAMETER,
         "Base URL /apps overlaps the application at /apps/blog: their directories would nest"},
        {stageRequest(goodPackage, R"({"baseUrl":"\/shop\/admin"})"), YD_ERROR_INVALID_PARAMETER,
         "Base URL /shop/admin overlaps the application at /shop: their directories would nest"},
        {stageRequest(goodPackage, R"({"baseUrl":true})"), YD_ERROR_INVALID_PARAMETER,
         "The value of \"baseUrl\" in yarlParams must be a string or an integer"},
        {idRequest("activate", "/shop@9.9"), YD_ERROR_INVALID_PARAMETER, "Unknown application /shop@9.9"},
        {idRequest("activate", "/nothing"), YD_ERROR_INVALID_PARAMETER, "Unknown application /nothing"},
        {R"({"cmd":"activate","productId":"\/shop@9.9","execRunOnceScripts":1})", YD_ERROR_INVALID_PARAMETER,
         "Unknown application /shop@9.9"},
        {idRequest("rollback", "/shop"), YD_ERROR_INVALID_PARAMETER,
         "No version of /shop is active, so there is nothing to roll back"},
        {idRequest("rollback", "/none"), YD_ERROR_INVALID_PARAMETER, "Unknown application /none"},
        {idRequest("remove", "/../shop"), YD_ERROR_INVALID_PARAMETER,
         "Base URL /../shop is refused: it would lie outside the install directory"},
    };
    // Raw getProducts bytes taken before the cases, compared after them to show no case changed
    // the registry.
    const QByteArray before = answer(R"({"cmd":"getProducts"})");
    for (const auto& c : cases) {
        const QJsonObject answer = call(c.payload);
        // Each expectation prints the payload so a failing case can be told apart.
        EXPECT_EQ(0, answer["status"].toInt()) << c.payload.constData();
        EXPECT_EQ(c.code, answer["errorCode"].toInt()) << c.payload.constData();
        EXPECT_TRUE(answer["errorString"].toString().contains(c.text))
            << c.payload.constData() << " -> " << answer["errorString"].toString().toStdString();
    }
    EXPECT_EQ(before, answer(R"({"cmd":"getProducts"})"));
    // The tree is unchanged: shop holds only 1.0, the install root only apps (from /apps/blog) and
    // shop, and no etc directory appeared.
    EXPECT_EQ(QStringList({"1.0"}), QDir(path("apps/shop")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_EQ(QStringList({"apps", "shop"}), QDir(path("apps")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_FALSE(QFileInfo::exists(path("etc")));
}

// apps/linked is a symbolic link to a directory outside the install tree; staging under
// /linked/shop must refuse to write through it, leaving outside empty.
TEST_F(DeploymentTest, NothingIsInstalledThroughASymbolicLink)
{
    QDir().mkpath(path("outside"));
    ASSERT_TRUE(QFile::link(path("outside"), path("apps/linked")));
    TestPackage package("Shop", "1.0");
    const QJsonObject answer = call(stageRequest(package.build(), R"({"baseUrl":"\/linked\/shop"})"));
    EXPECT_EQ(YD_ERROR_FILE_ERROR, answer["errorCode"].toInt());
    EXPECT_EQ(path("apps/linked") + " is a symbolic link; nothing is installed through it", answer["errorString"].toString());
    EXPECT_TRUE(QDir(path("outside")).isEmpty());
}

// keep.html is created by hand with no application registered, so the directory at /shop belongs
// to nobody.
TEST_F(DeploymentTest, ANewApplicationDoesNotTakeOverFilesNobodyRegistered)
{
    QDir().mkpath(path("apps/shop/1.0"));
    QFile file(path("apps/shop/1.0/keep.html"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TestPackage package("Shop", "1.0");
    const QJsonObject answer = call(stageRequest(package.build(), R"({"baseUrl":"\/shop"})"));
    EXPECT_EQ(YD_ERROR_FILE_ERROR, answer["errorCode"].toInt());
    EXPECT_EQ(path("apps/shop") + " holds files of no registered application; remove them before staging at /shop",
              answer["errorString"].toString());
    // The refusal leaves the foreign file where it was.
    EXPECT_TRUE(QFileInfo::exists(path("apps/shop/1.0/keep.html")));

    // An empty directory is no one's.
    QDir(path("apps/shop")).removeRecursively();
    // An empty apps/shop is made again, and staging into it now succeeds.
    QDir().mkpath(path("apps/shop"));
    stage("Shop", "1.0");
}

// Fakes what an interrupted run leaves: staging directories at root and application level, a
// removal directory, a half-made .current-new link and a missing current link.
TEST_F(DeploymentTest, LeftoversOfAnInterruptedRunAreCleared)
{
    stage("Shop", "1.0");
    expectSuccess(idRequest("activate", "/shop@1.0"));
    QDir().mkpath(path("apps/.staging-def456/1.1"));
    QDir().mkpath(path("apps/shop/.staging-abc123/1.1"));
    QDir().mkpath(path("apps/.removing-xyz/application/1.0"));
    // .current-new points at 1.1, which does not exist under apps/shop, so the link dangles.
    ASSERT_TRUE(QFile::link("1.1", path("apps/shop/.current-new")));
    ASSERT_TRUE(QFile::remove(path("apps/shop/current")));
    start();
    // QDir::System is added because Qt lists broken symbolic links only with that filter, so a
    // leftover .current-new would otherwise go unseen.
    EXPECT_EQ(QStringList({"1.0", "current"}),
              QDir(path("apps/shop")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    // current is made again pointing at the active 1.0, not at the 1.1 that the leftover link
    // named.
    EXPECT_EQ(path("apps/shop/1.0"), currentTarget("/shop"));
    EXPECT_EQ(QStringList({"shop"}), QDir(path("apps")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(DeploymentTest, StageQuotasRefusePackagesBeforeAnythingIsWritten)
{
    // YDStageQuota(1000, 3) allows 1000 bytes and 3 members in data/, as the refusal texts below
    // show.
    _service->setStageQuota(YDStageQuota(1000, 3));
    TestPackage manyMembers("Shop", "1.0");
    for (const char* name : {"data/a", "data/b", "data/c"})
        manyMembers.addFile(name, "x");
    // largeData measures 1012 bytes: big.bin's 1001 plus the 11 bytes of the package's default
    // index.html.
    TestPackage largeData("Shop", "1.0");
    largeData.addFile("data/big.bin", QByteArray(1001, 'x'));
    // withinBounds comes to 911 bytes and 3 members (data/, data/index.html, data/a.bin), inside
    // both limits.
    TestPackage withinBounds("Shop", "1.0");
    withinBounds.addFile("data/a.bin", QByteArray(900, 'x'));

    const struct {
        QString package;
        const char* text;
    } cases[] = {
        // data/, data/index.html and three more.
        {manyMembers.build(), "its data/ holds 5 members, more than the limit of 3"},
        {largeData.build(), "its data/ unpacks to 1012 bytes, more than the limit of 1000"},
    };
    for (const auto& c : cases) {
        const QJsonObject answer = call(stageRequest(c.package, R"({"baseUrl":"\/shop"})"));
        EXPECT_EQ(0, answer["status"].toInt());
        EXPECT_EQ(YD_ERROR_FILE_ERROR, answer["errorCode"].toInt());
        EXPECT_EQ(QString("Package %1 is refused: %2").arg(c.package, c.text).toStdString(),
                  answer["errorString"].toString().toStdString());
        // After each refusal the install root is empty, since the quota is checked before anything
        // is extracted.
        EXPECT_EQ(QStringList(), QDir(path("apps")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }
    // Exactly 3 members pass a limit of 3, so the limit is inclusive.
    EXPECT_EQ(1, call(stageRequest(withinBounds.build(), R"({"baseUrl":"\/shop"})"))["status"].toInt());
}

// The package file changes after its data/ was measured and before it is extracted: the
// file is the one opened for measuring, and the extraction is held to the quota as it
// writes. A central directory larger than the reader's window is read again by the
// extraction, so a change in place is seen.
TEST_F(DeploymentTest, StageQuotasHoldWhenThePackageChangesBeforeItIsExtracted)
{
    TestPackage package("Shop", "1.0");
    // 800 padding members with 60-character names under pad1/ make the central directory large; as
    // they lie outside data/ they are not measured.
    for (int i = 0; i < 800; ++i)
        package.addFile(QString("pad1/%1-%2").arg(QString(60, 'f')).arg(i), "x");
    package.addFile("pad1/big.bin", QByteArray(1001, 'b'));
    const QString packagePath = package.build();
    QFile file(packagePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray measured = file.readAll();
    file.close();
    // Names of the same length: only data/ grows, by 801 members and 1801 bytes.
    const QByteArray grown = QByteArray(measured).replace("pad1/", "data/");
    const QString replacement = packagePath + ".new";

    // Overwrites the very file whose bytes the service has open; the grown bytes have the same
    // length, so nothing needs truncating.
    const auto rewriteInPlace = [&] {
        QFile changed(packagePath);
        ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
        ASSERT_EQ(grown.size(), changed.write(grown));
    };
    // Writes the grown bytes to a new file and renames it over the package path, so the path names
    // a new file while the service holds the old one.
    const auto renameOver = [&] {
        QFile changed(replacement);
        ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
        ASSERT_EQ(grown.size(), changed.write(grown));
        changed.close();
        ASSERT_EQ(0, ::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(packagePath).constData()));
    };
    // Measured data/ holds 2 members and 11 bytes, grown holds 803 and 1812; each refusing case
    // puts one limit between the two so only the change trips it, and the rename case allows the
    // measured values.
    const struct {
        const char* change;
        YDStageQuota quota;
        std::function<void()> changePackage;
        const char* refusal;
    } cases[] = {
        {"rewritten in place", YDStageQuota(1000000, 10), rewriteInPlace,
         "its data/ holds more members than the limit of 10"},
        {"rewritten in place", YDStageQuota(1000, 1000000), rewriteInPlace,
         "its data/ unpacks to more bytes than the limit of 1000"},
        // The file that was measured is extracted.
        {"replaced by another file", YDStageQuota(1000, 10), renameOver, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Each case runs the service afresh and sets its quota on that instance.
        start();
        _service->setStageQuota(c.quota);
        {
            // Restores the measured bytes, since the previous case left the grown ones at the
            // path.
            QFile original(packagePath);
            ASSERT_TRUE(original.open(QIODevice::WriteOnly));
            ASSERT_EQ(measured.size(), original.write(measured));
        }
        // The first point of a stage lies between measuring and extracting.
        YDCrashPoint::arm(1, c.changePackage);
        const QJsonObject answer = call(stageRequest(packagePath, R"({"baseUrl":"\/shop"})"));
        // Disarms the point so later stages run without the change.
        YDCrashPoint::arm(0);
        if (c.refusal) {
            // Unlike the refusals made before extracting, these texts name the limit but no
            // measured count.
            EXPECT_EQ(QJsonObject({{"status", 0},
                                   {"errorCode", YD_ERROR_FILE_ERROR},
                                   {"errorString", QString("Package %1 is refused: %2").arg(packagePath, c.refusal)}}),
                      answer)
                << QJsonDocument(answer).toJson().constData();
            EXPECT_EQ(QStringList(), QDir(path("apps")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
            // _commands->answer gives the raw getProducts text, which must be the empty object.
            EXPECT_EQ("{}", _commands->answer(R"({"cmd":"getProducts"})"));
        } else {
            EXPECT_EQ(1, answer["status"].toInt()) << answer["errorString"].toString().toStdString();
            // Only index.html was extracted, proving the measured file was used and not the grown
            // one renamed over it.
            EXPECT_EQ("index.html",
                      QDir(path("apps/shop/1.0")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString());
            // Removes the application so the tree and registry are empty again for any case after
            // it.
            expectSuccess(idRequest("remove", "/shop"));
        }
    }
}

// The extraction's byte bound is the smaller of the limit and the free space measured;
// an extraction stopped at a bound is refused naming the bound that stopped it.
TEST(StageQuotaTest, AnExtractionStoppedAtABoundIsRefusedNamingIt)
{
    // data/ holds data/, index.html and a.bin: 3 members and over 2000 bytes, past every bound
    // below.
    TestPackage package("Shop", "1.0");
    package.addFile("data/a.bin", QByteArray(2000, 'a'));
    const QString packagePath = package.build();
    QTemporaryDir installDir;
    // quota holds the configured limits, while maxBytes and maxMembers are the bounds actually
    // given to the extractor. With 5 bytes below the limit of 1000, the bound is blamed on
    // installDir's free space; a bound equal to the limit names the limit; 2 members against 3
    // names the member limit.
    const struct {
        YDStageQuota quota;
        quint64 maxBytes;
        quint64 maxMembers;
        QString refusal;
    } cases[] = {
        {YDStageQuota(1000, 10), 5, 10, QString("its data/ unpacks to more bytes than the 5 that %1 had free").arg(installDir.path())},
        {YDStageQuota(1000, 10), 1000, 10, "its data/ unpacks to more bytes than the limit of 1000"},
        {YDStageQuota(100000, 2), 100000, 2, "its data/ holds more members than the limit of 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        QTemporaryDir target;
        YDZipExtractor archive(packagePath);
        archive.setExtractionBounds(c.maxBytes, c.maxMembers);
        // The extraction must stop short and report failure, so that refuseExtraction has a bound
        // to name.
        ASSERT_FALSE(archive.extract("data/*", target.path()));
        // refuseExtraction must throw; returning normally counts as a failure.
        try {
            c.quota.refuseExtraction(archive, packagePath, installDir.path());
            ADD_FAILURE() << "not refused";
        } catch (const YDDaemonError& e) {
            EXPECT_EQ(YD_ERROR_FILE_ERROR, e.errorCode());
            EXPECT_EQ(QString("Package %1 is refused: %2").arg(packagePath, c.refusal).toStdString(),
                      e.errorString().toStdString());
        }
    }
}

TEST_F(DeploymentTest, StageFailingPartWayLeavesNothingBehind)
{
    TestPackage package("Shop", "1.0");
    package.addFile("data/a.txt", QByteArray("first file ").repeated(100));
    package.addFile("data/z.txt", QByteArray("second file ").repeated(100));
    const QString packagePath = package.build();
    // Damage the compressed data of the last data member, so that the first ones are
    // written before the extraction fails.
    QFile file(packagePath);
    // Damages the archive so data/a.txt unpacks before data/z.txt fails, showing that files
    // already written are cleared.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // indexOf finds the name's first occurrence, ahead of the central directory's copy; the 20
    // bytes from 40 past it are inverted.
    const qsizetype member = bytes.indexOf("data/z.txt");
    ASSERT_GT(member, 0);
    for (qsizetype i = member + 40; i < member + 60; ++i)
        bytes[i] = char(~bytes[i]);
    file.seek(0);
    file.write(bytes);
    file.close();

    const QJsonObject answer = call(stageRequest(packagePath, R"({"baseUrl":"\/shop"})"));
    EXPECT_EQ(0, answer["status"].toInt());
    EXPECT_EQ(YD_ERROR_FILE_ERROR, answer["errorCode"].toInt());
    // Only the prefix is fixed; the extractor's own reason follows it.
    EXPECT_TRUE(answer["errorString"].toString().startsWith("Bad package: its data/ directory cannot be extracted. "))
        << answer["errorString"].toString().toStdString();
    // The already-written data/a.txt must be gone as well.
    EXPECT_EQ(QStringList(), QDir(path("apps")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_EQ("{}", _commands->answer(R"({"cmd":"getProducts"})"));
}

TEST_F(DeploymentTest, FilesRemovedByHandDoNotStopAStart)
{
    // /blog is a one-level base URL, so its whole directory can be deleted by hand.
    stage("Blog", "1.0", "/blog");
    stage("Shop", "1.0");
    expectSuccess(idRequest("activate", "/blog@1.0"));
    expectSuccess(idRequest("activate", "/shop@1.0"));
    // The blog directory and shop's current link are deleted behind the service's back.
    ASSERT_TRUE(QDir(path("apps/blog")).removeRecursively());
    ASSERT_TRUE(QFile::remove(path("apps/shop/current")));
    // The restart still succeeds and makes shop's current link again from the registry.
    start();
    EXPECT_EQ(path("apps/shop/1.0"), currentTarget("/shop"));
    // Activating blog, whose files are gone, fails with a file error rather than an
    // unknown-application error.
    EXPECT_EQ(YD_ERROR_FILE_ERROR, call(idRequest("activate", "/blog@1.0"))["errorCode"].toInt());
}

TEST_F(DeploymentTest, ProductsOfAManyApplicationRegistryMatchTheirSingleReads)
{
    // Rows written straight into the registry: getProducts reads them all at once, and each
    // product must be what getProductById reads for it alone.
    for (int app = 0; app < 60; ++app) {
        // Application n gets n % 4 versions: app 7 gets 1.0, 1.1 and 1.2, with 1.0 ACTIVE and the
        // others STAGED; every fourth application gets none.
        YDApplication application(QString("App %1").arg(app), QString("/app%1").arg(app));
        _registry->addApplication(application);
        for (int version = 0; version < app % 4; ++version) {
            YDApplicationVersion record;
            record.setVersion(QString("1.%1").arg(version));
            record.setApplicationId(application.getPersistencyId());
            record.setStatus(version == 0 ? ACTIVE : STAGED);
            record.setName(application.getName());
            record.setBaseUrl(application.getBaseUrl());
            YDPackageParameters parameters;
            parameters.addParam("n", QString::number(app * 10 + version));
            record.setUserParams(parameters);
            _registry->storeVersion(record);
        }
    }
    const QJsonObject products = QJsonDocument::fromJson(answer(R"({"cmd":"getProducts"})")).object();
    // Applications without versions are still listed, so all 60 appear.
    ASSERT_EQ(60, products.size());
    for (auto product = products.begin(); product != products.end(); ++product) {
        const QJsonObject single = call(idRequest("getProductById", product.key()))["data"].toObject();
        EXPECT_EQ(single, product.value().toObject()) << product.key().toStdString();
        // mid(4) drops the "/app" prefix: "/app7" gives 7, so 3 versions are expected.
        EXPECT_EQ(product.key().mid(4).toInt() % 4, single["versions"].toObject().size()) << product.key().toStdString();
    }
}
