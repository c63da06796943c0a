#include "DeploymentTest.h"
#include "TestPackage.h"
#include "YDCrashPoint.h"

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
    // at the point: 1 before its transaction, 2 before its commit, 3 after it.
    void holdAStage(int point = 1)
    {
        const QString package = _package.build();
        std::future<void> held = _held.get_future();
        std::shared_future<void> released = _released.get_future().share();
        YDCrashPoint::arm(point, [this, released] {
            _held.set_value();
            released.wait();
        });
        _stager = std::thread([this, package] {
            _stageAnswer = call(stageRequest(package, R"({"baseUrl":"\/shop"})"));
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
    const QJsonObject answer = QJsonDocument::fromJson(_commands->answer(idRequest("activate", "/shop@1.0"), arrived)).object();
    EXPECT_EQ(YD_ERROR_TIMEOUT, answer["errorCode"].toInt());
    EXPECT_EQ((QMap<QString, int>{{"1.0", STAGED}}), statuses("/shop"));
    // getProducts has no way to say so: its connection is closed without an answer.
    EXPECT_TRUE(_commands->answer(R"({"cmd":"getProducts"})", arrived).isNull());
}

// A read while a change is held answers the registry as it was before the commit or as it
// is after it, also when an answer was kept from before; none is kept past the commit.
TEST_F(ConcurrentCommandsTest, ProductsWhileAStageIsHeldBeforeItsCommitAnswerTheStateBefore)
{
    expectProductsWhileHeldAt(2, {"1.0"});
}

TEST_F(ConcurrentCommandsTest, ProductsWhileAStageIsHeldAfterItsCommitAnswerTheStateAfter)
{
    expectProductsWhileHeldAt(3, {"1.0", "1.1"});
}
