#include "DeploymentTest.h"
#include "TestPackage.h"
#include "YDCrashPoint.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A stage held halfway (its files extracted, nothing committed) while other commands run.
class ConcurrentCommandsTest : public DeploymentTest
{
protected:
    void SetUp() override
    {
        DeploymentTest::SetUp();
        stage("Shop", "1.0", "/shop");
        stage("Blog", "1.0", "/blog");
        _commands = std::make_unique<YDDaemonCommands>(*_service, TIME_LIMIT);
    }

    void TearDown() override
    {
        release();
        if (_stager.joinable())
            _stager.join();
        YDCrashPoint::arm(0);
    }

    // Starts staging Shop 1.1 at /shop in a thread of its own and returns once it is held
    // at the point: 2 after its extraction, 3 before its commit, 4 after it. The stage has
    // a long deadline, so that it commits however long it was held.
    void holdAStage(int point = 2)
    {
        const QString package = _package.build();
        std::future<void> held = _held.get_future();
        std::shared_future<void> released = _released.get_future().share();
        YDCrashPoint::arm(point, [this, released] {
            _held.set_value();
            released.wait();
        });
        _stager = std::thread([this, package] {
            YDDaemonCommands patient(*_service);
            _stageAnswer = QJsonDocument::fromJson(patient.answer(stageRequest(package, R"({"baseUrl":"\/shop"})"))).object();
        });
        ASSERT_EQ(std::future_status::ready, held.wait_for(30s));
    }

    void release()
    {
        if (!_releasedOnce) {
            _releasedOnce = true;
            _released.set_value();
        }
    }

    // The answer, or a failure when it takes longer than a command that waits for nothing
    // may take; never hangs the test.
    QJsonObject answerSoon(const QByteArray& payload)
    {
        std::future<QByteArray> answer = std::async(std::launch::async, [&] { return _commands->answer(payload); });
        if (answer.wait_for(TIME_LIMIT * 10) != std::future_status::ready) {
            ADD_FAILURE() << payload.constData() << " waited for the held stage";
            release();
        }
        return QJsonDocument::fromJson(answer.get()).object();
    }

    // Every version with its status, every file and link below the install directory.
    QStringList registryAndFiles()
    {
        QStringList lines;
        for (const char* baseUrl : {"/shop", "/blog"}) {
            const QMap<QString, int> versions = statuses(baseUrl);
            for (auto version = versions.constBegin(); version != versions.constEnd(); ++version)
                lines.append(QString("%1@%2 %3").arg(QString(baseUrl), version.key()).arg(version.value()));
        }
        QDirIterator files(path("apps"), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QFileInfo file(files.next());
            lines.append(file.filePath() + (file.isSymLink() ? " -> " + file.symLinkTarget() : QString()));
        }
        lines.sort();
        return lines;
    }

    QStringList shopVersionsInProducts()
    {
        return answerSoon(R"({"cmd":"getProducts"})")["/shop"].toObject()["versions"].toObject().keys();
    }

    // Reads the products (an answer may be kept), holds a stage of /shop at the point and
    // reads them again; then lets the stage finish and reads once more.
    void expectProductsWhileHeldAt(int point, const QStringList& versionsWhileHeld)
    {
        EXPECT_EQ(QStringList({"1.0"}), shopVersionsInProducts());
        holdAStage(point);
        EXPECT_EQ(versionsWhileHeld, shopVersionsInProducts());
        release();
        _stager.join();
        EXPECT_EQ(1, _stageAnswer["status"].toInt());
        EXPECT_EQ(QStringList({"1.0", "1.1"}), shopVersionsInProducts());
    }

    static constexpr std::chrono::milliseconds TIME_LIMIT{500};
    static constexpr std::chrono::milliseconds SHORT_TIME_LIMIT{50};
    TestPackage _package{"Shop", "1.1"};
    std::promise<void> _held;
    std::promise<void> _released;
    bool _releasedOnce = false;
    std::thread _stager;
    QJsonObject _stageAnswer;
};

} // namespace

TEST_F(ConcurrentCommandsTest, ReadsAndOtherApplicationsGoOnWhileAChangeRuns)
{
    holdAStage();
    // Reads see the registry as it was before the stage.
    const QJsonObject products = answerSoon(R"({"cmd":"getProducts"})");
    EXPECT_EQ(QStringList({"1.0"}), products["/shop"]["versions"].toObject().keys());
    EXPECT_EQ(1, answerSoon(idRequest("getProductById", "/shop"))["status"].toInt());
    // Another application changes meanwhile.
    EXPECT_EQ(QJsonObject({{"status", 1}}), answerSoon(idRequest("activate", "/blog@1.0")));

    // The same application waits until its deadline.
    const auto started = std::chrono::steady_clock::now();
    const QJsonObject waited = answerSoon(idRequest("activate", "/shop@1.0"));
    EXPECT_GE(std::chrono::steady_clock::now() - started, TIME_LIMIT);
    EXPECT_EQ(YD_ERROR_TIMEOUT, waited["errorCode"].toInt());
    EXPECT_EQ("Another command on /shop did not finish in time; try again", waited["errorString"].toString());

    release();
    _stager.join();
    EXPECT_EQ(1, _stageAnswer["status"].toInt());
    EXPECT_EQ((QMap<QString, int>{{"1.0", STAGED}, {"1.1", STAGED}}), statuses("/shop"));
    EXPECT_EQ((QMap<QString, int>{{"1.0", ACTIVE}}), statuses("/blog"));
}

TEST_F(ConcurrentCommandsTest, ACommandThatCouldNotStartInTimeAnswersWithATimeOut)
{
    const auto arrived = std::chrono::steady_clock::now() - TIME_LIMIT - 1ms;
    const QJsonObject timedOut({{"status", 0},
                                {"errorCode", YD_ERROR_TIMEOUT},
                                {"errorString", "The daemon was too busy to start the command in time; try again"}});
    // getProducts, whose products travel without an envelope, answers its failure with one.
    for (const QByteArray& request : {idRequest("activate", "/shop@1.0"), QByteArray(R"({"cmd":"getProducts"})"),
                                      idRequest("getProductById", "/shop")}) {
        const QByteArray answer = _commands->answer(request, arrived);
        EXPECT_EQ(timedOut, QJsonDocument::fromJson(answer).object()) << request.constData() << " -> " << answer.constData();
    }
    EXPECT_EQ((QMap<QString, int>{{"1.0", STAGED}}), statuses("/shop"));
}

// A change held at one of its steps until its deadline has passed gives up instead of
// committing late: it answers YD_ERROR_TIMEOUT and leaves registry and files as they were.
TEST_F(ConcurrentCommandsTest, AChangeThatRunsPastItsDeadlineChangesNothing)
{
    stage("Shop", "1.1", "/shop");
    expectSuccess(idRequest("activate", "/shop@1.0"));
    expectSuccess(idRequest("activate", "/shop@1.1"));
    TestPackage package("Shop", "1.2");
    const QString shop12 = package.build();
    const QString timedOut = "The command did not finish in time and changed nothing; try again";
    const struct {
        const char* step;
        QByteArray request;
        int point;
        QString text;
    } cases[] = {
        {"stage, before the extraction", stageRequest(shop12, R"({"baseUrl":"\/shop"})"), 1,
         "The package could not be extracted in time; nothing was staged, try again"},
        {"stage, after the extraction", stageRequest(shop12, R"({"baseUrl":"\/shop"})"), 2, timedOut},
        {"stage, before the commit", stageRequest(shop12, R"({"baseUrl":"\/shop"})"), 3, timedOut},
        {"activate, before the commit", idRequest("activate", "/shop@1.0"), 1, timedOut},
        {"rollback, before the commit", idRequest("rollback", "/shop"), 1, timedOut},
        {"remove, before the commit", idRequest("remove", "/shop"), 1, timedOut},
    };
    const QStringList before = registryAndFiles();
    _commands = std::make_unique<YDDaemonCommands>(*_service, SHORT_TIME_LIMIT);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        YDCrashPoint::arm(c.point, [] { std::this_thread::sleep_for(SHORT_TIME_LIMIT + 20ms); });
        const QJsonObject answer = QJsonDocument::fromJson(_commands->answer(c.request)).object();
        YDCrashPoint::arm(0);
        EXPECT_EQ(QJsonObject({{"status", 0}, {"errorCode", YD_ERROR_TIMEOUT}, {"errorString", c.text}}), answer)
            << QJsonDocument(answer).toJson().constData();
        EXPECT_EQ(before.join('\n').toStdString(), registryAndFiles().join('\n').toStdString());
    }
}

// Another connection's change (another thread's, or another process's on the same file)
// holds SQLite's write lock: a change waits for it no longer than its own deadline, not
// SQLite's usual five seconds, and answers YD_ERROR_TIMEOUT having changed nothing.
TEST_F(ConcurrentCommandsTest, WaitingForTheRegistrysWriteLockEndsAtTheDeadline)
{
    YDRegistry other;
    other.open(path("registry.db"));
    const QStringList before = registryAndFiles();
    {
        YDRegistry::Transaction holding(other);
        const auto started = std::chrono::steady_clock::now();
        const QJsonObject answer = answerSoon(idRequest("activate", "/shop@1.0"));
        const auto waited = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(YD_ERROR_TIMEOUT, answer["errorCode"].toInt()) << QJsonDocument(answer).toJson().constData();
        EXPECT_GE(waited, TIME_LIMIT - 50ms);
        EXPECT_LT(waited, std::chrono::milliseconds(YDDatabase::BUSY_TIMEOUT_MS));
    }
    EXPECT_EQ(before.join('\n').toStdString(), registryAndFiles().join('\n').toStdString());
    expectSuccess(idRequest("activate", "/shop@1.0"));
}

// A read while a change is held answers the registry as it was before the commit or as it
// is after it, also when an answer was kept from before; none is kept past the commit.
TEST_F(ConcurrentCommandsTest, ProductsWhileAStageIsHeldBeforeItsCommitAnswerTheStateBefore)
{
    expectProductsWhileHeldAt(3, {"1.0"});
}

TEST_F(ConcurrentCommandsTest, ProductsWhileAStageIsHeldAfterItsCommitAnswerTheStateAfter)
{
    expectProductsWhileHeldAt(4, {"1.0", "1.1"});
}
