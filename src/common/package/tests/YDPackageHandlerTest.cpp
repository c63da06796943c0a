/*
 * Tests YDPackageHandler, which reads a zip package's package_descriptor.xml and the EULA, icon,
 * form parameters and prerequisites it names, and unpacks members either in process or by running
 * an unzip program. Inspection tests use a fixture that points TMPDIR at a private directory and,
 * at teardown, requires that no yarl_ temporary directory exists and no "Executing:" line was
 * logged, so reading is shown to happen in memory. Extraction tests are parameterised over both
 * extraction modes and check the same results and log lines for each. Further tests compare
 * YDPackageFile::toText with toUtf8, check checkFrom against a caller's YDZipExtractor, and put a
 * fake unzip first on PATH to show when a process is started.
 */
#include "PackageFixtures.h"
#include "PackageTestSupport.h"
#include "TestZipWriter.h"
#include "YDPackageFile.h"
#include "YDPackageHandler.h"
#include "YDZipExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Chooses what a handler gets as its unzip directory: IN_PROCESS passes an empty string,
// UNZIP_PROGRAM passes the fixtures' unzip program directory.
enum class Extraction { IN_PROCESS, UNZIP_PROGRAM };

// gtest finds this by argument-dependent lookup in the same namespace and uses it to print the
// parameter in failure messages, instead of raw bytes.
void PrintTo(Extraction extraction, std::ostream* out)
{
    *out << (extraction == Extraction::IN_PROCESS ? "in process" : "unzip program");
}

// The exact lines getPackageParameters must return for the "full" package, in this order: each
// element opens with a "; " comment line naming it and ends with an empty string.
const QStringList FULL_PACKAGE_FORM = {
    "; Database host",
    R"(elements.db_host.options.label="Database host:")",
    "elements.db_host.options.required=true",
    R"(elements.db_host.options.description="Host name of the database server")",
    R"(elements.db_host.options.value="localhost")",
    R"(elements.db_host.type="text")",
    "",
    "; Port",
    R"(elements.db_port.options.label="Port:")",
    "elements.db_port.options.required=false",
    R"(elements.db_port.options.value="3306")",
    R"(elements.db_port.type="text")",
    "",
    "; Administrator e-mail",
    R"(elements.admin_email.options.label="Administrator e-mail:")",
    "elements.admin_email.options.required=true",
    R"(elements.admin_email.type="text")",
    "",
    "; Time zone",
    R"(elements.timezone.options.label="Time zone:")",
    "elements.timezone.options.required=false",
    R"(elements.timezone.options.value="Europe/Berlin")",
    R"(elements.timezone.type="text")",
    "",
    "; Administrator password",
    R"(elements.admin_password.options.label="Administrator password:")",
    "elements.admin_password.options.required=true",
    R"(elements.admin_password.options.value="")",
    R"(elements.admin_password.type="password")",
    "",
    "; Edition",
    R"(elements.edition.options.label="Edition:")",
    "elements.edition.options.required=false",
    R"(elements.edition.options.value="basic")",
    R"(elements.edition.options.multiOptions.basic="basic")",
    R"(elements.edition.options.multiOptions.full="full")",
    R"(elements.edition.type="select")",
    "",
    "; Send newsletter",
    R"(elements.newsletter.options.label="Send newsletter:")",
    "elements.newsletter.options.required=false",
    R"(elements.newsletter.options.value="0")",
    R"(elements.newsletter.type="checkbox")",
    "",
    "; Key",
    R"(elements.install_key.type="hidden")",
    R"(elements.install_key.options.value="abc123")",
    "",
};

// TMPDIR points at a fresh directory, so that the handler's temporary directories can be
// seen.
template <typename Base>
class TemporaryDirectoryWatch : public Base
{
protected:
    // tmp is a member and already exists when SetUp runs, so its path can serve as TMPDIR for
    // everything the test body constructs.
    void SetUp() override
    {
        // Kept so TearDown can put the variable back and later tests see the environment they
        // started with.
        _previousTmpDir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    }

    void TearDown() override { qputenv("TMPDIR", _previousTmpDir); }

    // The temporary directories that handlers created.
    QStringList tempDirs() const
    {
        // Only directories named yarl_* count, which is the prefix the handler's temporary
        // directories are expected to carry; other files in tmp are ignored.
        QStringList dirs = QDir(tmp.path()).entryList({"yarl_*"}, QDir::Dirs);
        // entryList gives bare names; they are turned into full paths so callers can compare them
        // with paths the handler returns.
        for (QString& dir : dirs)
            dir = tmp.filePath(dir);
        return dirs;
    }


    // Records a failure unless exactly one temporary directory exists, but still returns the first
    // one, or an empty string when there is none, so the calling test can go on.
    QString onlyTempDir() const
    {
        const QStringList dirs = tempDirs();
        EXPECT_EQ(1, dirs.size()) << dirs.join(", ").toStdString();
        return dirs.value(0);
    }

    // Every started program is expected to leave a DBG1 "Executing:" line, so an empty result is
    // the evidence that nothing was run.
    QStringList executedLines() const { return log.linesStartingWith("DBG1", "Executing:"); }

    QTemporaryDir tmp;
    LogCapture log;

private:
    QByteArray _previousTmpDir;
};

// Inspection reads in memory, whatever the unzip directory: every test also checks that
// nothing was written and no program was run.
class PackageInspectionTest : public TemporaryDirectoryWatch<testing::Test>
{
protected:
    // Runs after every inspection test: no temporary directory and no executed command may remain,
    // then the base restores TMPDIR.
    void TearDown() override
    {
        EXPECT_EQ(QStringList(), tempDirs());
        EXPECT_EQ(QStringList(), executedLines());
        TemporaryDirectoryWatch<testing::Test>::TearDown();
    }

    // Hands over the real unzip program directory, so the TearDown checks show that inspection
    // runs no program even when one is available.
    std::unique_ptr<YDPackageHandler> handlerFor(const QString& packageFile)
    {
        return std::make_unique<YDPackageHandler>(packageFile, PackageFixtures::unzipProgramDir());
    }

    // Checks all six getters at once for a handler whose reading failed before any of them could
    // be filled.
    void expectNothingRead(YDPackageHandler& handler)
    {
        EXPECT_EQ(QString(), handler.getApplicationName());
        EXPECT_EQ(QString(), handler.getApplicationVersion());
        EXPECT_EQ(QString(), handler.getApplicationEula());
        EXPECT_EQ(QByteArray(), handler.getApplicationIcon());
        EXPECT_EQ(QStringList(), handler.getPackageParameters());
        EXPECT_EQ(QString(), handler.getPrerequisites());
    }
};

// Runs every extraction test once in-process and once with the unzip program.
class PackageHandlerTest : public TemporaryDirectoryWatch<testing::TestWithParam<Extraction>>
{
protected:
    // An empty unzip directory selects extraction in process; otherwise the handler is given the
    // fixtures' program directory.
    QString unzipDir() const
    {
        return GetParam() == Extraction::IN_PROCESS ? QString() : PackageFixtures::unzipProgramDir();
    }

    // The program name the "Executing:" log line is expected to show: a bare "unzip" in process,
    // the full path for the program.
    QString program() const { return GetParam() == Extraction::IN_PROCESS ? "unzip" : unzipDir() + "/unzip"; }

    std::unique_ptr<YDPackageHandler> handlerFor(const QString& packageFile)
    {
        return std::make_unique<YDPackageHandler>(packageFile, unzipDir());
    }
};

// Builds a member whose Unix mode marks it as a symbolic link; its data is the link destination,
// as zip archives store links.
TestZipWriter::Entry symbolicLink(const QByteArray& name, const QString& destination)
{
    TestZipWriter::Entry link;
    link.name = name;
    link.data = QFile::encodeName(destination);
    // S_IFLNK in the mode is what makes readers treat the member as a link; 0777 are the usual
    // permission bits of a link.
    link.unixMode = S_IFLNK | 0777;
    return link;
}

} // namespace

// Reads every part of the "full" package and compares each with the source file it was packed
// from.
TEST_F(PackageInspectionTest, ReadsAFullPackage)
{
    const QString package = PackageFixtures::package("full");
    const auto handler = handlerFor(package);
    EXPECT_TRUE(handler->isOk()) << handler->errorString().toStdString();
    EXPECT_EQ("Yarl Shop", handler->getApplicationName());
    EXPECT_EQ("2.1.0", handler->getApplicationVersion());
    EXPECT_EQ(readFile(PackageFixtures::source("full/docs/legal/eula.txt")), handler->getApplicationEula().toUtf8());
    const QByteArray icon = readFile(PackageFixtures::source("full/images/icon.png"));
    // Checks the source icon itself, so an empty or truncated source file cannot make the
    // comparison below pass by accident.
    EXPECT_EQ(33, icon.size());
    EXPECT_EQ(icon, handler->getApplicationIcon());
    EXPECT_EQ(FULL_PACKAGE_FORM, handler->getPackageParameters());
    // The prerequisites come back as the raw dependencies element, with the indentation inside it
    // kept as written in the descriptor.
    EXPECT_EQ("<dependencies>\n    <php version=\"5.2\"/>\n    <extension name=\"pdo_mysql\"/>\n  </dependencies>",
              handler->getPrerequisites());
    EXPECT_EQ(YD_ERROR_NO_ERROR, handler->errorCode());
}

// The first getter triggers initData; the later isOk, initData and getPackageParameters calls
// reuse that result, so initData logs its DBG3 line once.
TEST_F(PackageInspectionTest, ReadsOnlyOnceWhateverIsCalled)
{
    const auto handler = handlerFor(PackageFixtures::package("full"));
    EXPECT_EQ("Yarl Shop", handler->getApplicationName());
    EXPECT_TRUE(handler->isOk());
    EXPECT_TRUE(handler->initData());
    handler->getPackageParameters();
    EXPECT_EQ(1, log.linesStartingWith("DBG3", "YDPackageHandler::initData").size());
}

// A path that does not exist fails as a file error; the logged line carries a trailing space after
// the message.
TEST_F(PackageInspectionTest, MissingPackageFileIsAFileError)
{
    const QString package = tmp.filePath("absent.zip");
    const auto handler = handlerFor(package);
    EXPECT_FALSE(handler->isOk());
    EXPECT_EQ(YD_ERROR_FILE_ERROR, handler->errorCode());
    EXPECT_EQ("Can't read package file " + package + ".", handler->errorString());
    EXPECT_EQ(QStringList({"ERROR Can't read package file " + package + ". "}), log.linesStartingWith("ERROR", ""));
}

// Every way a package cannot be read is a file error with a reason, logged, and leaves the
// getters empty. %1 is the package path.
TEST_F(PackageInspectionTest, UnreadablePackagesAreFileErrorsWithAReason)
{
    // One way to make an unreadable package: makePackage receives a fresh directory and returns
    // the package path, and expectedError may hold %1 for that path.
    struct Case
    {
        const char* name;
        std::function<QString(const QString& dir)> makePackage;
        const char* expectedError;
    };
    // Saves the archive and returns its path, so each case can build its package in one
    // expression.
    const auto saved = [](const TestZipWriter& archive, const QString& path) {
        archive.save(path);
        return path;
    };
    // Covers non-zip input, files that are not regular, and descriptors that are links,
    // directories, out of bounds, compressed with an unsupported method, or nested too deeply.
    const Case cases[] = {
        {"zip without a descriptor", [](const QString&) { return PackageFixtures::package("no_descriptor"); },
         "%1 holds no package_descriptor.xml"},
        {"no zip archive", [](const QString&) { return PackageFixtures::source("not_a_zip.zip"); },
         "%1 is not a zip archive"},
        {"FIFO", [](const QString& dir) {
             // Opening a FIFO for reading can block until a writer appears, so this case only
             // passes if the file type is checked before the file is opened.
             const QString path = dir + "/fifo.zip";
             EXPECT_EQ(0, mkfifo(QFile::encodeName(path).constData(), 0600));
             return path;
         }, "%1 is not a regular file"},
        {"directory", [](const QString& dir) { return dir; }, "%1 is not a regular file"},
        {"character device", [](const QString&) { return QString("/dev/null"); }, "%1 is not a regular file"},
        {"descriptor that is a symbolic link", [&](const QString& dir) {
             // The link points outside the package; the expected error shows it is refused by its
             // mode, not followed.
             return saved(TestZipWriter().add(symbolicLink("package_descriptor.xml", "/etc/hostname")), dir + "/l.zip");
         }, "Unable read descriptor file package_descriptor.xml. member package_descriptor.xml is a symbolic link"},
        {"descriptor that is a directory", [&](const QString& dir) {
             TestZipWriter::Entry entry;
             entry.name = "package_descriptor.xml";
             entry.unixMode = S_IFDIR | 0755;
             return saved(TestZipWriter().add(entry), dir + "/d.zip");
         }, "Unable read descriptor file package_descriptor.xml. member package_descriptor.xml is not a regular file"},
        {"descriptor whose data lies outside the file", [&](const QString& dir) {
             TestZipWriter::Entry entry;
             entry.name = "package_descriptor.xml";
             entry.data = "<d/>";
             // 1 << 20 is 1048576 bytes, far past the end of this small archive, so the local
             // header cannot be found where the central directory says.
             entry.recordedOffset = 1 << 20;
             return saved(TestZipWriter().add(entry), dir + "/o.zip");
         }, "Unable read descriptor file package_descriptor.xml. cannot read member package_descriptor.xml: "
            "the local header of the member is damaged"},
        {"PPMd descriptor", [&](const QString& dir) {
             TestZipWriter::Entry entry;
             entry.name = "package_descriptor.xml";
             entry.data = "<d/>";
             // Method 98 is the zip code for PPMd, which the reader is expected to name and
             // refuse.
             entry.method = 98;
             return saved(TestZipWriter().add(entry), dir + "/98.zip");
         }, "Unable read descriptor file package_descriptor.xml. cannot read member package_descriptor.xml: "
            "compression method 98 (PPMd) is not supported"},
        {"descriptor nested too deeply", [&](const QString& dir) {
             // 100000 opening tags are far more than the 64 levels the reader allows, so parsing
             // stops at the depth limit.
             return saved(TestZipWriter().add("package_descriptor.xml", QByteArray("<a>").repeated(100000)),
                          dir + "/deep.zip");
         }, "Unable read descriptor file package_descriptor.xml. Bad XML file at package_descriptor.xml. "
            "Its elements are nested more than 64 levels deep."},
    };
    // SCOPED_TRACE labels each failure with the case name; the QTemporaryDir is removed at the end
    // of each iteration.
    for (const Case& unreadable : cases) {
        SCOPED_TRACE(unreadable.name);
        QTemporaryDir dir;
        const QString package = unreadable.makePackage(dir.path());
        const auto handler = handlerFor(package);
        EXPECT_FALSE(handler->isOk());
        EXPECT_EQ(YD_ERROR_FILE_ERROR, handler->errorCode());
        // Substitutes the actual package path for %1, since the path differs for each case.
        EXPECT_EQ(QString(unreadable.expectedError).replace("%1", package), handler->errorString());
        expectNothingRead(*handler);
        // The error must be logged exactly once, not once per getter called in expectNothingRead.
        EXPECT_EQ(1, log.linesStartingWith("ERROR", handler->errorString()).size());
    }
}

// The descriptor names a EULA member the archive lacks; what was read before the failure stays
// available, and the EULA and icon stay empty.
TEST_F(PackageInspectionTest, MissingEulaMemberKeepsWhatWasReadAndIsNotRetried)
{
    const auto handler = handlerFor(PackageFixtures::package("eula_missing"));
    EXPECT_FALSE(handler->isOk());
    EXPECT_EQ(YD_ERROR_FILE_ERROR, handler->errorCode());
    EXPECT_EQ("Unable to read eula file at docs/missing.txt. the package holds no member docs/missing.txt",
              handler->errorString());
    EXPECT_EQ("Missing EULA", handler->getApplicationName());
    EXPECT_EQ("1.0", handler->getApplicationVersion());
    EXPECT_EQ(QStringList({"; Site name", R"(elements.site_name.options.label="Site name:")",
                           "elements.site_name.options.required=false", R"(elements.site_name.type="text")", ""}),
              handler->getPackageParameters());
    EXPECT_EQ(R"(<dependencies><php version="5.2"/></dependencies>)", handler->getPrerequisites());
    EXPECT_EQ(QString(), handler->getApplicationEula());
    EXPECT_EQ(QByteArray(), handler->getApplicationIcon());

    // A second initData call returns the stored failure without reading again, so the DBG3 count
    // stays at one.
    EXPECT_FALSE(handler->isOk());
    EXPECT_FALSE(handler->initData());
    EXPECT_EQ(1, log.linesStartingWith("DBG3", "YDPackageHandler::initData").size());
}

// A descriptor that names no EULA, icon or parameters is still a success, with those getters
// empty.
TEST_F(PackageInspectionTest, PackageWithoutEulaAndIconReadsOnlyTheDescriptor)
{
    const auto handler = handlerFor(PackageFixtures::package("minimal"));
    EXPECT_TRUE(handler->isOk());
    EXPECT_EQ("Minimal", handler->getApplicationName());
    EXPECT_EQ(QString(), handler->getApplicationEula());
    EXPECT_EQ(QByteArray(), handler->getApplicationIcon());
    EXPECT_EQ(QStringList(), handler->getPackageParameters());
}

// /proc does not accept new directories, so this passes only because inspection never creates a
// temporary directory.
TEST_F(PackageInspectionTest, NeedsNoTemporaryDirectory)
{
    qputenv("TMPDIR", "/proc");
    const auto handler = handlerFor(PackageFixtures::package("full"));
    EXPECT_TRUE(handler->isOk()) << handler->errorString().toStdString();
    EXPECT_EQ("Yarl Shop", handler->getApplicationName());
}

// A comment among the parameters empties only the form and logs one error; the name and the
// overall status are unaffected.
TEST_F(PackageInspectionTest, CommentAmongParametersEmptiesOnlyTheFormDescription)
{
    const auto handler = handlerFor(PackageFixtures::package("comment_params"));
    EXPECT_TRUE(handler->isOk());
    EXPECT_EQ(QStringList(), handler->getPackageParameters());
    EXPECT_EQ("Commented parameters", handler->getApplicationName());
    EXPECT_EQ(1, log.linesStartingWith("ERROR", "Unable to read deployment parameters from descriptor at").size());
}

// Compares bytes, not QStrings, so any change made while decoding and re-encoding non-ASCII text
// would show.
TEST_F(PackageInspectionTest, NonAsciiTextReachesTheCallerAsTheSameUtf8Bytes)
{
    const auto handler = handlerFor(PackageFixtures::package("non_ascii_prereqs"));
    EXPECT_TRUE(handler->isOk());
    const QByteArray descriptor = readFile(PackageFixtures::source("non_ascii_prereqs/package_descriptor.xml"));
    const qsizetype start = descriptor.indexOf("<dependencies>");
    // The slice ends after the closing tag: end is the tag's index plus its 15 characters, so mid
    // takes the whole element.
    const qsizetype end = descriptor.indexOf("</dependencies>") + qsizetype(strlen("</dependencies>"));
    EXPECT_EQ(descriptor.mid(start, end - start), handler->getPrerequisites().toUtf8());
    EXPECT_EQ(QByteArray("Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"), handler->getApplicationName().toUtf8());
}

// A EULA that is not valid UTF-8 is decoded as Latin-1 up to its first NUL byte, so the byte 0xE9
// becomes é.
TEST_F(PackageInspectionTest, EulaThatIsNotUtf8IsLatin1UpToTheFirstNul)
{
    const auto handler = handlerFor(PackageFixtures::package("latin1_eula"));
    EXPECT_TRUE(handler->isOk());
    // The literal is split before "e" so the compiler does not read that letter as another hex
    // digit of the escape.
    EXPECT_EQ(QString::fromUtf8("Licence accept\xc3\xa9" "e"), handler->getApplicationEula());
}

// The EULA reaches scripts as UTF-8 bytes taken as they are where that gives the same
// bytes as decoding and encoding them again.
TEST(PackageFile, Utf8OfAMemberIsTheUtf8OfItsText)
{
    // Empty, plain and multi-byte text, byte order marks at the start and in the middle, invalid
    // sequences, embedded NULs and a noncharacter; each must give the same UTF-8 both ways.
    const QList<QByteArray> members = {
        "",
        "plain ASCII",
        "Caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80",
        QByteArray("\xef\xbb\xbf" "byte order mark first"),
        QByteArray("\xef\xbb\xbf\xef\xbb\xbf" "two of them"),
        QByteArray("in the \xef\xbb\xbf" "middle"),
        "Latin-1 accept\xe9" "e",
        "surrogate \xed\xa0\x80 half",
        "overlong \xc0\x80",
        QByteArray("up to\0 the NUL", 15),
        QByteArray("valid\0\xff after the NUL", 18),
        "noncharacter \xef\xbf\xbe",
    };
    // The member's hex bytes are printed on failure, since many of these inputs are unprintable.
    for (const QByteArray& member : members)
        EXPECT_EQ(YDPackageFile::toText(member).toUtf8(), YDPackageFile::toUtf8(member)) << member.toHex().toStdString();
}

// The fixture's member names hold shell characters; the working directory is switched to an empty
// one so that a command run with a relative path would leave its file there.
TEST_F(PackageInspectionTest, ShellCharactersInMemberNamesRunNothing)
{
    QTemporaryDir workDir;
    const QString previousDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(workDir.path()));
    const auto handler = handlerFor(PackageFixtures::package("hostile_shell"));
    EXPECT_FALSE(handler->isOk());
    EXPECT_EQ(YD_ERROR_FILE_ERROR, handler->errorCode());
    // The error quotes the member name as it stands, shell characters included.
    EXPECT_TRUE(handler->errorString().endsWith("| touch pwned_pipe"));
    // The original working directory is restored before the fixture's directories are searched
    // below.
    QDir::setCurrent(previousDir);

    // Searches the working directory, the temporary directory and the fixture directory, every
    // place a stray command could have written.
    for (const QString& dir : {workDir.path(), tmp.path(), QFileInfo(PackageFixtures::package("hostile_shell")).path()}) {
        EXPECT_EQ(QStringList(), treeBelow(dir).filter("pwned")) << dir.toStdString();
    }
}

// Member paths with ".." or a leading "/" are refused by name, before any member is opened, and
// leave the EULA and icon empty.
TEST_F(PackageInspectionTest, MemberPathsLeavingThePackageAreRefusedUnread)
{
    struct Case
    {
        const char* fixture;
        const char* expectedError;
    };
    const Case cases[] = {
        {"hostile_dotdot_eula", "Unable to read eula file at docs/../../outside_eula.txt. "
                                "The path must be relative and must not contain \"..\"."},
        {"hostile_absolute_icon", "Unable to read icon file at /etc/hostname. "
                                  "The path must be relative and must not contain \"..\"."},
    };
    for (const Case& refused : cases) {
        const auto handler = handlerFor(PackageFixtures::package(refused.fixture));
        EXPECT_FALSE(handler->isOk());
        EXPECT_EQ(YD_ERROR_FILE_ERROR, handler->errorCode());
        EXPECT_EQ(QString(refused.expectedError), handler->errorString());
        EXPECT_EQ(QByteArray(), handler->getApplicationIcon());
        EXPECT_EQ(QString(), handler->getApplicationEula());
    }
}

// A member name starting with "-" is looked up as a plain name and reported as missing, not taken
// as a command-line option.
TEST_F(PackageInspectionTest, MemberNameThatLooksLikeAnOptionIsOnlyAName)
{
    const auto handler = handlerFor(PackageFixtures::package("hostile_option"));
    EXPECT_FALSE(handler->isOk());
    EXPECT_EQ("Unable to read eula file at -:. the package holds no member -:", handler->errorString());
}

// Copies a package under a name starting with "-" and opens it by that relative path, which must
// still be read as a file name.
TEST_F(PackageInspectionTest, PackagePathThatLooksLikeAnOptionIsStillRead)
{
    QTemporaryDir workDir;
    ASSERT_TRUE(QFile::copy(PackageFixtures::package("minimal"), workDir.filePath("-minimal.zip")));
    const QString previousDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(workDir.path()));
    const auto handler = handlerFor("-minimal.zip");
    EXPECT_TRUE(handler->isOk());
    QDir::setCurrent(previousDir);
    EXPECT_EQ("Minimal", handler->getApplicationName());
}

// The link member points at a real file in tmp; the handler must refuse it by its mode without
// reading or changing that file.
TEST_F(PackageInspectionTest, SymbolicLinkMembersAreRefusedUnfollowed)
{
    writeFile(tmp.filePath("secret.txt"), "secret");
    const QString package = tmp.filePath("links.zip");
    TestZipWriter archive;
    archive.add("package_descriptor.xml", "<d><name>Links</name><eula>docs/eula.txt</eula></d>")
        .add(symbolicLink("docs/eula.txt", tmp.filePath("secret.txt")));
    archive.save(package);
    const auto handler = handlerFor(package);
    EXPECT_FALSE(handler->isOk());
    EXPECT_EQ(YD_ERROR_FILE_ERROR, handler->errorCode());
    EXPECT_EQ("Unable to read eula file at docs/eula.txt. member docs/eula.txt is a symbolic link", handler->errorString());
    EXPECT_EQ("Links", handler->getApplicationName());
    EXPECT_EQ(QString(), handler->getApplicationEula());
    // The target file still holds its content, so nothing was written through the link.
    EXPECT_EQ("secret", readFile(tmp.filePath("secret.txt")));
}

TEST_F(PackageInspectionTest, OversizedEulaIsRefusedBeforeItIsRead)
{
    // 16 * 1024 * 1024 + 1 is 16777217, one byte over the 16777216-byte limit named in the
    // expected error.
    const quint64 size = 16 * 1024 * 1024 + 1;
    TestZipWriter::Entry eula;
    eula.name = "eula.txt";
    // Deflated zeros keep the archive small, while the recorded size and CRC describe the full
    // member, so the size is refused from the header alone.
    eula.compressedData = TestZipWriter::deflatedZeros(size);
    eula.recordedSize = size;
    eula.recordedCrc = TestZipWriter::crcOfZeros(size);
    TestZipWriter archive;
    archive.add("package_descriptor.xml", "<d><name>Big</name><eula>eula.txt</eula></d>").add(eula);
    const QString package = tmp.filePath("big.zip");
    archive.save(package);

    const auto handler = handlerFor(package);
    EXPECT_FALSE(handler->isOk());
    EXPECT_EQ(YD_ERROR_FILE_ERROR, handler->errorCode());
    EXPECT_EQ("Unable to read eula file at eula.txt. member eula.txt is larger than 16777216 bytes",
              handler->errorString());
    EXPECT_EQ(QString(), handler->getApplicationEula());
}

// The check a stage makes comes to what an inspection comes to, through an archive the
// caller keeps, damaged EULA and icon data included, but keeps no EULA, icon or form.
TEST_F(PackageInspectionTest, CheckingAPackageForAStageKeepsNoEulaOrIconData)
{
    // Builds a package whose descriptor names one member through the given element; recordedCrc of
    // 1 does not match the data, so reading that member fails its CRC check.
    const auto damaged = [this](const QString& element, const QString& member) {
        TestZipWriter::Entry data;
        data.name = member.toUtf8();
        data.data = "terms or pixels";
        data.recordedCrc = 1;
        TestZipWriter archive;
        archive.add("package_descriptor.xml", QString("<d><name>Damaged</name><version>2</version><%1>%2</%1></d>")
                                                  .arg(element, member).toUtf8());
        archive.add(data);
        archive.save(tmp.filePath(element + ".zip"));
        return tmp.filePath(element + ".zip");
    };
    // Mixes a valid package, packages that fail at different stages and the two CRC-damaged ones,
    // so every outcome of inspection is compared.
    const QString packages[] = {
        PackageFixtures::package("full"),
        PackageFixtures::package("minimal"),
        PackageFixtures::package("eula_missing"),
        PackageFixtures::package("hostile_dotdot_eula"),
        PackageFixtures::package("hostile_absolute_icon"),
        PackageFixtures::package("no_descriptor"),
        PackageFixtures::source("not_a_zip.zip"),
        damaged("eula", "eula.txt"),
        damaged("icon", "images/icon.png"),
    };
    for (const QString& package : packages) {
        SCOPED_TRACE(package.toStdString());
        const auto inspected = handlerFor(package);
        const auto checked = handlerFor(package);
        // The caller's archive is held open and given a 7-byte member limit, below the size of the
        // members read here.
        YDZipExtractor archive(package);
        archive.keepArchiveOpen();
        archive.setMaxMemberSize(7);
        const bool checkedOk = checked->checkFrom(archive);
        EXPECT_EQ(checkedOk, checked->isOk());
        // The caller's limit must still be 7 afterwards, so checkFrom leaves the archive's setting
        // as it found it.
        EXPECT_EQ(7u, archive.maxMemberSize());
        // The results must match a plain inspection despite the 7-byte limit, so checkFrom does
        // not read with the caller's limit.
        EXPECT_EQ(inspected->isOk(), checked->isOk());
        EXPECT_EQ(inspected->errorString(), checked->errorString());
        // Only the two damaged packages are written below tmp, so their errors must come from the
        // CRC check, showing that checking still reads the EULA and icon data.
        if (package.startsWith(tmp.path())) {
            EXPECT_TRUE(checked->errorString().contains("CRC"));
        }
        EXPECT_EQ(inspected->getApplicationName(), checked->getApplicationName());
        EXPECT_EQ(inspected->getApplicationVersion(), checked->getApplicationVersion());
        EXPECT_EQ(inspected->getPrerequisites(), checked->getPrerequisites());
        // A passed check keeps none of the EULA, icon or form, even where inspection of the same
        // package has them.
        EXPECT_EQ(QString(), checked->getApplicationEula());
        EXPECT_EQ(QByteArray(), checked->getApplicationIcon());
        EXPECT_EQ(QStringList(), checked->getPackageParameters());
    }
}

// A member that claims a small size but unpacks to more stops at its recorded size.
TEST_F(PackageInspectionTest, EulaUnpackingPastItsRecordedSizeIsRefused)
{
    // 20 MiB of zeros recorded as 1000 bytes: unpacking must stop once it passes the recorded
    // size, whatever the data unpacks to.
    TestZipWriter::Entry eula;
    eula.name = "eula.txt";
    eula.compressedData = TestZipWriter::deflatedZeros(20 * 1024 * 1024);
    eula.recordedSize = 1000;
    TestZipWriter archive;
    archive.add("package_descriptor.xml", "<d><eula>eula.txt</eula></d>").add(eula);
    const QString package = tmp.filePath("bomb.zip");
    archive.save(package);
    const auto handler = handlerFor(package);
    EXPECT_FALSE(handler->isOk());
    EXPECT_EQ("Unable to read eula file at eula.txt. cannot read member eula.txt: the member is larger than its "
              "recorded size",
              handler->errorString());
}

// TMPDIR is changed after construction, so only extraction meets /proc; the error keeps its fixed
// prefix and appends a reason after it.
TEST_P(PackageHandlerTest, UnusableTemporaryDirectoryIsAnUnknownError)
{
    const auto handler = handlerFor(PackageFixtures::package("full"));
    qputenv("TMPDIR", "/proc");
    EXPECT_EQ(QString(), handler->extractPackageScripts());
    EXPECT_EQ(YD_ERROR_UNKNOWN, handler->errorCode());
    EXPECT_TRUE(handler->errorString().startsWith("Unable to create unique temp directory. "));
    EXPECT_GT(handler->errorString().size(), QString("Unable to create unique temp directory. ").size());
    EXPECT_EQ(1, log.linesStartingWith("ERROR", "Unable to create unique temp directory.").size());
}

// Extracts the data directory three times into the same target to check keeping, renaming and an
// existing new name.
TEST_P(PackageHandlerTest, UnzipRenamesTheDataDirectory)
{
    const QString package = PackageFixtures::package("full");
    const auto handler = handlerFor(package);
    const QString target = tmp.filePath("target");
    ASSERT_TRUE(QDir().mkpath(target));

    // An empty new name leaves the extracted directory named data.
    EXPECT_TRUE(handler->unZip("data/*", target, QString()));
    EXPECT_EQ(QStringList({"data", "data/config", "data/config/settings.ini", "data/index.php"}), treeBelow(target));
    // Given "shop", data is renamed and no longer appears in the tree.
    EXPECT_TRUE(handler->unZip("data/*", target, "shop"));
    EXPECT_EQ(QStringList({"shop", "shop/config", "shop/config/settings.ini", "shop/index.php"}), treeBelow(target));
    // Onto an existing directory, with no data member at all.
    EXPECT_TRUE(handler->unZip("images/*", target, "shop"));
    EXPECT_EQ(QStringList({"images", "images/icon.png", "shop", "shop/config", "shop/config/settings.ini",
                           "shop/index.php"}),
              treeBelow(target));
    EXPECT_EQ(YD_ERROR_NO_ERROR, handler->errorCode());
    // Only the first logged command is compared: -uo asks unzip to update only older files and
    // overwrite without asking, then the pattern and the -d target follow.
    EXPECT_EQ(QStringList({"DBG1 Executing: " + program() + " -uo " + package + " data/* -d " + target + " "}),
              executedLines().mid(0, 1));
}

// The rename target's parent "missing" does not exist, so the rename fails and the system's reason
// is appended to the message.
TEST_P(PackageHandlerTest, FailedRenameIsAFileError)
{
    const auto handler = handlerFor(PackageFixtures::package("full"));
    const QString target = tmp.filePath("target");
    ASSERT_TRUE(QDir().mkpath(target));
    EXPECT_FALSE(handler->unZip("data/index.php", target, "missing/shop"));
    EXPECT_EQ(YD_ERROR_FILE_ERROR, handler->errorCode());
    EXPECT_EQ(QString("Unable to rename application dir %1/data to %1/missing/shop. No such file or directory").arg(target),
              handler->errorString());
}

// The target directory does not exist, so the handler refuses before starting anything and logs no
// command.
TEST_P(PackageHandlerTest, UnzipIntoAnUnwritableDirectoryRunsNothing)
{
    const auto handler = handlerFor(PackageFixtures::package("full"));
    const QString target = tmp.filePath("absent");
    EXPECT_FALSE(handler->unZip("data/*", target, QString()));
    EXPECT_EQ(YD_ERROR_FILE_ERROR, handler->errorCode());
    EXPECT_EQ("YDPackageHandler::unZip:: cannot write to " + target, handler->errorString());
    EXPECT_EQ(QStringList(), executedLines());
}

// Gives the local file a modification time far older than the packed one, so the first extraction
// replaces it.
TEST_P(PackageHandlerTest, UnzipReplacesOnlyOlderFiles)
{
    const auto handler = handlerFor(PackageFixtures::package("full"));
    const QString target = tmp.filePath("target");
    const QString file = target + "/data/index.php";
    writeFile(file, "local copy");
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000), QFileDevice::FileModificationTime));
    old.close();
    EXPECT_TRUE(handler->unZip("data/index.php", target, QString()));
    EXPECT_EQ(readFile(PackageFixtures::source("full/data/index.php")), readFile(file));

    // Rewriting the file makes it newer than the packed member, so the second extraction must keep
    // it.
    writeFile(file, "newer local copy");
    EXPECT_TRUE(handler->unZip("data/index.php", target, QString()));
    EXPECT_EQ("newer local copy", readFile(file));
}

// Scripts land in a scripts directory inside the one temporary directory, with the executable bit
// of install.sh kept.
TEST_P(PackageHandlerTest, ExtractsTheScriptsIntoAFreshDirectory)
{
    const auto handler = handlerFor(PackageFixtures::package("full"));
    const QString scripts = handler->extractPackageScripts();
    EXPECT_EQ(onlyTempDir() + "/scripts", scripts);
    EXPECT_EQ(QStringList({"install.sh", "lib", "lib/common.sh"}), treeBelow(scripts));
    EXPECT_TRUE(QFileInfo(scripts + "/install.sh").isExecutable());
    EXPECT_EQ(readFile(PackageFixtures::source("full/scripts/install.sh")), readFile(scripts + "/install.sh"));

    // The minimal package has no scripts, so extraction returns an empty path and removes the
    // temporary directory it made.
    const auto withoutScripts = handlerFor(PackageFixtures::package("minimal"));
    EXPECT_EQ(QString(), withoutScripts->extractPackageScripts());
    // The directory made for the failed extraction is gone again.
    EXPECT_EQ(1, tempDirs().size());
}

// Runs every PackageHandlerTest once per extraction mode; the name generator gives readable test
// suffixes instead of parameter indexes.
INSTANTIATE_TEST_SUITE_P(Packages, PackageHandlerTest,
                         testing::Values(Extraction::IN_PROCESS, Extraction::UNZIP_PROGRAM),
                         [](const testing::TestParamInfo<Extraction>& info) {
                             return info.param == Extraction::IN_PROCESS ? "InProcess" : "UnzipProgram";
                         });

namespace {

// Puts a fake unzip program first on the search path; it leaves a mark when it runs.
class FakeUnzipOnPath : public testing::Test
{
protected:
    // Writes a script named unzip that creates a marker file and exits with 1, and puts its
    // directory first on PATH so any lookup by name finds it.
    void SetUp() override
    {
        _previousTmpDir = qgetenv("TMPDIR");
        // Temporary directories also go into bin, which is removed with the fixture.
        qputenv("TMPDIR", QFile::encodeName(bin.path()));
        _previousPath = qgetenv("PATH");
        writeFile(bin.filePath("unzip"), QString("#!/bin/sh\ntouch %1\nexit 1\n").arg(marker()).toUtf8());
        // 0755 makes the script executable, or the shell could not run it when it is found on
        // PATH.
        ASSERT_EQ(0, chmod(QFile::encodeName(bin.filePath("unzip")).constData(), 0755));
        qputenv("PATH", QFile::encodeName(bin.path()) + ":" + _previousPath);
    }

    void TearDown() override
    {
        qputenv("PATH", _previousPath);
        qputenv("TMPDIR", _previousTmpDir);
    }

    QString marker() const { return bin.filePath("ran"); }

    QTemporaryDir bin;

private:
    QByteArray _previousPath;
    QByteArray _previousTmpDir;
};

} // namespace

// With no unzip directory the handler extracts in process and never looks unzip up on PATH, so the
// marker stays absent.
TEST_F(FakeUnzipOnPath, ExtractionWithoutAnUnzipDirectoryStartsNoProcess)
{
    YDPackageHandler handler(PackageFixtures::package("full"), QString());
    EXPECT_TRUE(handler.isOk());
    EXPECT_FALSE(handler.extractPackageScripts().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(marker()));

    // The fake program does run when it is asked for, but never for inspection.
    YDPackageHandler external(PackageFixtures::package("full"), bin.path());
    EXPECT_TRUE(external.isOk());
    EXPECT_FALSE(QFileInfo::exists(marker()));
    EXPECT_EQ(QString(), external.extractPackageScripts());
    EXPECT_TRUE(QFileInfo::exists(marker()));
}
