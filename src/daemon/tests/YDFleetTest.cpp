/*
 * Runs several fleet nodes in one process against a fleet store database, checking that a stage,
 * activation, rollback or removal made through any node reaches every node. Each Node owns a
 * temporary directory, registry, install tree, deployment service and YDFleetNode, and can be
 * stopped and started on its files to model a daemon going away and coming back. FleetTest starts
 * one FleetStoreServer for the suite and gives each test a fresh database, so the nodes of a test
 * share state only through it. Nodes converge on their own, so checks poll with eventually(),
 * comparing current links, version files, productsJson and the per-node states in nodesJson.
 */
#include "FleetStoreServer.h"
#include "TestPackage.h"
#include "YDCrashPoint.h"
#include "YDDaemonError.h"
#include "YDDeploymentService.h"
#include "YDFleetNode.h"
#include "YDInstallTree.h"
#include "YDPgConnection.h"
#include "YDRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
// Short names for the service's status codes, as productsJson reports them.
constexpr int STAGED = YDDeploymentService::STATUS_STAGED;
constexpr int ACTIVE = YDDeploymentService::STATUS_ACTIVE;
constexpr int INACTIVE = YDDeploymentService::STATUS_INACTIVE;

// One daemon of the fleet without its sockets: its own data directory, registry, install
// tree and service, and the fleet node on top. It can stop and start again on its files.
class Node
{
public:
    Node(const QString& name, const QByteArray& conninfo) : _name(name), _conninfo(conninfo)
    {
        // Package scripts run as another user, who passes through to the applications.
        ::chmod(QFile::encodeName(_dir.path()).constData(), 0711);
        // The node starts as soon as it is built, so addNode hands back a running node.
        start();
    }
    // Destruction stops the node first, releasing the fleet node before what it refers to.
    ~Node() { stop(); }

    // Rebuilds every part from the files in _dir, so registry, tree and fleet state kept by an
    // earlier run are picked up again; keepVersions goes to the fleet settings.
    void start(int keepVersions = 5)
    {
        stop();
        _registry = std::make_unique<YDRegistry>();
        _registry->open(_dir.filePath("registry.db"));
        _tree = std::make_unique<YDInstallTree>(_dir.filePath("apps"));
        _service = std::make_unique<YDDeploymentService>(*_registry, *_tree);
        // Under root, package scripts run as "nobody", which is why the node's directory and the
        // shared log directory are opened to other users.
        if (::geteuid() == 0)
            _service->packageScripts().setUser("nobody");
        // recover() runs before the fleet node starts, so leftovers of an interrupted run are
        // cleared first.
        _service->recover();
        YDFleetNode::Settings settings;
        settings.conninfo = _conninfo;
        settings.name = _name;
        settings.dataDir = _dir.path();
        // A 2-second node timeout; the catch-up test sleeps 2.5 seconds to get past it.
        settings.nodeTimeoutSeconds = 2;
        settings.keepVersions = keepVersions;
        _fleet = std::make_unique<YDFleetNode>(*_service, settings);
        _fleet->start();
    }

    // Tears down in reverse order of building: the fleet node holds the service, which holds the
    // registry and tree. On a stopped node every reset is on a null pointer and does nothing.
    void stop()
    {
        _fleet.reset();
        _service.reset();
        _tree.reset();
        _registry.reset();
    }

    YDFleetNode& fleet() { return *_fleet; }
    QString name() const { return _name; }
    QString dir() const { return _dir.path(); }

    // The version the application's current link points at here, or an empty text.
    QString current(const QString& baseUrl) const
    {
        // symLinkTarget gives an empty string when there is no link, so the last section is empty
        // too.
        return QFileInfo(_dir.filePath("apps" + baseUrl + "/current")).symLinkTarget().section('/', -1);
    }
    bool hasFiles(const QString& baseUrl, const QString& version) const
    {
        // A version's files count as present when its index.html is there.
        return QFileInfo(_dir.filePath("apps" + baseUrl + "/" + version + "/index.html")).isFile();
    }

private:
    // Declared first, so it is destroyed last and the directory outlives every stop and start
    // until the Node itself goes.
    QTemporaryDir _dir;
    QString _name;
    QByteArray _conninfo;
    std::unique_ptr<YDRegistry> _registry;
    std::unique_ptr<YDInstallTree> _tree;
    std::unique_ptr<YDDeploymentService> _service;
    std::unique_ptr<YDFleetNode> _fleet;
};

class FleetTest : public ::testing::Test
{
protected:
    // One store server for the whole suite; each test takes its own database from it in SetUp.
    static void SetUpTestSuite() { s_server = new FleetStoreServer; }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override
    {
        // A server that failed to come up fails every test and prints its reason.
        ASSERT_TRUE(s_server->isRunning()) << s_server->failure().toStdString();
        _conninfo = s_server->newDatabase();
    }

    Node& addNode(const QString& name)
    {
        _nodes.push_back(std::make_unique<Node>(name, _conninfo));
        return *_nodes.back();
    }

    // Builds a TestPackage with optional extra data and executable scripts, keeps the object in
    // _packages for the rest of the test and hands back the zip path.
    QString package(const QString& version, const QString& name = "Shop", int extraBytes = 0,
                    const QMap<QString, QByteArray>& scripts = {})
    {
        auto package = std::make_unique<TestPackage>(name, version);
        if (extraBytes > 0)
            package->addFile("data/big.bin", QByteArray(extraBytes, 'x'));
        for (auto script = scripts.begin(); script != scripts.end(); ++script)
            package->addExecutable("scripts/" + script.key(), script.value());
        const QString zip = package->build();
        _packages.push_back(std::move(package));
        return zip;
    }

    // Deadline passed to fleet commands, 20 seconds ahead by default.
    static Clock::time_point soon(int seconds = 20) { return Clock::now() + std::chrono::seconds(seconds); }

    // Stages with the base URL in yarlParams and a password holding quotes, a semicolon and
    // $(...); a refusal is printed with the node name before it is rethrown.
    static QString stage(Node& node, const QString& zip, const QString& baseUrl = "/shop")
    {
        YDPackageParameters yarlParams;
        yarlParams.addParam("baseUrl", baseUrl);
        YDPackageParameters userParams;
        userParams.addParam("password", "s3cret;'\"$(x)");
        try {
            return node.fleet().stage(zip, yarlParams, userParams, soon());
        } catch (const YDDaemonError& e) {
            std::cerr << "stage on " << node.name().toStdString() << ": " << e.errorString().toStdString() << "\n";
            throw;
        }
    }

    // Whether the condition holds within the time, checked every few milliseconds.
    static bool eventually(const std::function<bool()>& condition, int seconds = 20)
    {
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < until) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // One last check after the deadline, so a condition that turns true at the last moment
        // still counts.
        return condition();
    }

    // Stages the version through the node and activates it everywhere.
    void deploy(Node& node, const QString& version)
    {
        // Each call builds a new package of the version.
        stage(node, package(version));
        node.fleet().activate("/shop@" + version, soon());
        EXPECT_TRUE(allCurrent(version));
    }

    // Polls all nodes of the test, stopped ones included, since current() reads only their files.
    bool allCurrent(const QString& version, const QString& baseUrl = "/shop")
    {
        return eventually([&] {
            for (const auto& node : _nodes) {
                if (node->current(baseUrl) != version)
                    return false;
            }
            return true;
        });
    }

    // The state of every version on every node, by node name and application id.
    static QMap<QString, QMap<QString, QString>> states(Node& node)
    {
        QMap<QString, QMap<QString, QString>> result;
        for (const QJsonValue& item : QJsonDocument::fromJson(node.fleet().nodesJson()).array()) {
            const QJsonObject entry = item.toObject();
            const QJsonObject versions = entry["versions"].toObject();
            for (auto it = versions.begin(); it != versions.end(); ++it)
                result[entry["name"].toString()][it.key()] = it.value().toObject()["state"].toString();
        }
        return result;
    }

    // The status of every version of the application in the fleet's products.
    static QMap<QString, int> statuses(Node& node, const QString& baseUrl = "/shop")
    {
        QMap<QString, int> result;
        // Reads the application's versions from productsJson and keeps only each status code.
        const QJsonObject versions =
            QJsonDocument::fromJson(node.fleet().productsJson()).object()[baseUrl].toObject()["versions"].toObject();
        for (auto it = versions.begin(); it != versions.end(); ++it)
            result[it.key()] = it.value().toObject()["status"].toInt();
        return result;
    }

    // Passes when the command throws a YDDaemonError with the code and a text containing the given
    // one; returning without an error is a failure.
    static void expectRefused(const std::function<void()>& command, YD_ERROR_CODE code, const QString& text)
    {
        try {
            command();
            ADD_FAILURE() << "no error, expected " << text.toStdString();
        } catch (const YDDaemonError& e) {
            EXPECT_EQ(code, e.errorCode()) << e.errorString().toStdString();
            EXPECT_TRUE(e.errorString().contains(text)) << e.errorString().toStdString();
        }
    }

    static FleetStoreServer* s_server;
    QByteArray _conninfo;
    std::vector<std::unique_ptr<Node>> _nodes;
    std::vector<std::unique_ptr<TestPackage>> _packages;
};

FleetStoreServer* FleetTest::s_server = nullptr;

TEST_F(FleetTest, ADeploymentThroughAnyNodeReachesEveryNode)
{
    Node& one = addNode("one");
    Node& two = addNode("two");
    Node& three = addNode("three");

    // Staged through one, the files must appear on two and three with no command sent to them.
    stage(one, package("1.0"));
    EXPECT_TRUE(eventually([&] { return two.hasFiles("/shop", "1.0") && three.hasFiles("/shop", "1.0"); }));
    // Activation may go through a different node than the staging did.
    two.fleet().activate("/shop@1.0", soon());
    EXPECT_TRUE(allCurrent("1.0"));

    stage(three, package("1.1"));
    one.fleet().activate("/shop", soon()); // the newest staged version
    EXPECT_TRUE(allCurrent("1.1"));
    // Every node must report the same statuses for both versions.
    for (Node* node : {&one, &two, &three})
        EXPECT_EQ((QMap<QString, int>{{"1.0", INACTIVE}, {"1.1", ACTIVE}}), statuses(*node)) << node->name().toStdString();
    // The node states as one sees them must list both versions on all three nodes.
    EXPECT_TRUE(eventually([&] {
        return states(one) == QMap<QString, QMap<QString, QString>>{
                                  {"one", {{"/shop@1.0", "inactive"}, {"/shop@1.1", "active"}}},
                                  {"three", {{"/shop@1.0", "inactive"}, {"/shop@1.1", "active"}}},
                                  {"two", {{"/shop@1.0", "inactive"}, {"/shop@1.1", "active"}}}};
    }));

    // Rollback through three turns every node back to 1.0.
    three.fleet().rollback("/shop", soon());
    EXPECT_TRUE(allCurrent("1.0"));

    // Removal through two deletes every version's files on all nodes and, on three, the
    // application directory itself; the products become the empty object.
    two.fleet().remove("/shop", soon());
    EXPECT_TRUE(eventually([&] {
        return !one.hasFiles("/shop", "1.0") && !two.hasFiles("/shop", "1.1") && !three.hasFiles("/shop", "1.0")
               && !QFileInfo::exists(three.dir() + "/apps/shop");
    }));
    EXPECT_EQ("{}", one.fleet().productsJson());
}

TEST_F(FleetTest, RefusalsChangeNothing)
{
    Node& one = addNode("one");
    stage(one, package("1.0"));
    one.fleet().activate("/shop@1.0", soon());
    // Products before the refusals; after each one they, the absent nested blog directory and
    // current 1.0 must be unchanged.
    const QByteArray before = one.fleet().productsJson();

    const QString otherName = package("2.0", "Blog");
    const QString active = package("1.0");
    const struct
    {
        const char* what;
        std::function<void()> command;
        YD_ERROR_CODE code;
        QString text;
    } cases[] = {
        {"another application's base URL", [&] { stage(one, otherName); }, YD_ERROR_INVALID_PARAMETER,
         "Base URL /shop belongs to the application Shop, not to Blog"},
        {"a nested base URL", [&] { stage(one, otherName, "/shop/blog"); }, YD_ERROR_INVALID_PARAMETER,
         "overlaps the application at /shop"},
        {"the active version again", [&] { stage(one, active); }, YD_ERROR_INVALID_PARAMETER,
         "Version 1.0 of /shop is active"},
        {"an unknown version", [&] { one.fleet().activate("/shop@9", soon()); }, YD_ERROR_INVALID_PARAMETER,
         "Unknown application /shop@9"},
        {"an unknown application", [&] { one.fleet().remove("/blog", soon()); }, YD_ERROR_INVALID_PARAMETER,
         "Unknown application /blog"},
        {"nothing to roll back to", [&] { one.fleet().rollback("/shop", soon()); }, YD_ERROR_INVALID_PARAMETER,
         "No earlier active version of /shop to roll back to"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        expectRefused(test.command, test.code, test.text);
        EXPECT_EQ(before, one.fleet().productsJson());
        EXPECT_FALSE(QFileInfo::exists(one.dir() + "/apps/shop/blog"));
        EXPECT_EQ("1.0", one.current("/shop"));
    }
}

TEST_F(FleetTest, ANodeThatWasAwayOrIsNewCatchesUpWithoutHoldingOthersUp)
{
    Node& one = addNode("one");
    Node& two = addNode("two");
    deploy(one, "1.0");

    // two goes away while one moves on.
    two.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500)); // past its node timeout
    stage(one, package("1.1"));
    one.fleet().activate("/shop@1.1", soon(10)); // does not wait for the node that is away
    EXPECT_EQ("1.1", one.current("/shop"));
    // two's files still point at 1.0 while it is stopped.
    EXPECT_EQ("1.0", two.current("/shop"));

    // Restarted, two catches up to 1.1, and late, added only now, reaches it from nothing.
    two.start();
    Node& late = addNode("late");
    EXPECT_TRUE(allCurrent("1.1"));
    EXPECT_TRUE(late.hasFiles("/shop", "1.0")); // the rollback target is there too
    one.fleet().rollback("/shop", soon());
    EXPECT_TRUE(allCurrent("1.0"));
}

TEST_F(FleetTest, ADamagedStoredPackageFailsItsNodeAndNothingSwitches)
{
    Node& one = addNode("one");
    Node& two = addNode("two");
    deploy(one, "1.0");

    // two is stopped so it fetches 1.1 from the store only after the damage.
    two.stop();
    stage(one, package("1.1"));
    // Overwrites the first chunk of 1.1's stored package, found by its sha256, with bad data.
    YDPgConnection(_conninfo).exec("UPDATE yarl_package_chunks SET data = 'damaged' WHERE seq = 0 AND sha256 IN"
                                   " (SELECT sha256 FROM yarl_versions WHERE version = '1.1')");
    two.start();
    // two reports 1.1 as failed in the shared node states.
    EXPECT_TRUE(eventually([&] { return states(one)["two"]["/shop@1.1"] == "failed"; }));
    // Activation is refused with a server error naming the node that failed, no node switches, and
    // 1.1 stays STAGED.
    expectRefused([&] { one.fleet().activate("/shop@1.1", soon()); }, YD_ERROR_SERVER_ERR,
                  "Node two failed to stage /shop@1.1: The stored package");
    EXPECT_EQ("1.0", one.current("/shop"));
    EXPECT_EQ("1.0", two.current("/shop"));
    EXPECT_EQ(STAGED, statuses(one)["1.1"]);
    EXPECT_FALSE(two.hasFiles("/shop", "1.1"));
}

TEST_F(FleetTest, RetentionKeepsTheActiveAndTheRollbackVersionEverywhere)
{
    Node& one = addNode("one");
    Node& two = addNode("two");
    // one restarts with keepVersions 2; two keeps the default of 5.
    one.start(2);
    for (const char* version : {"1", "2", "3", "4", "5"}) {
        stage(one, package(version));
        // Each version is staged through one and activated through two.
        two.fleet().activate(QString("/shop@") + version, soon());
        std::this_thread::sleep_for(std::chrono::milliseconds(1100)); // distinct times of change
    }
    stage(one, package("6")); // staged, never active: kept
    // Versions 1 to 3 are dropped: 4 stays as the rollback target, 5 is active and 6 was never
    // active.
    const QMap<QString, int> expected{{"4", INACTIVE}, {"5", ACTIVE}, {"6", STAGED}};
    EXPECT_EQ(expected, statuses(one));
    // Retention reaches two as well, although its own setting is 5: version 3 disappears there
    // too.
    EXPECT_TRUE(eventually([&] { return !two.hasFiles("/shop", "3") && two.hasFiles("/shop", "6"); }));
    for (Node* node : {&one, &two}) {
        EXPECT_TRUE(node->hasFiles("/shop", "4")) << node->name().toStdString();
        EXPECT_FALSE(node->hasFiles("/shop", "1")) << node->name().toStdString();
    }
    // The kept version 4 makes the rollback possible on every node.
    one.fleet().rollback("/shop", soon());
    EXPECT_TRUE(allCurrent("4"));
}

TEST_F(FleetTest, TwoNodesActivatingTheSameApplicationAtOnceAgree)
{
    Node& one = addNode("one");
    Node& two = addNode("two");
    stage(one, package("1.0"));
    stage(two, package("1.1"));
    for (int round = 0; round < 5; ++round) {
        // Both nodes activate different versions at the same moment, five rounds in all.
        std::thread first([&] { one.fleet().activate("/shop@1.0", soon()); });
        std::thread second([&] { two.fleet().activate("/shop@1.1", soon()); });
        first.join();
        second.join();
        // The store decides; every node follows it.
        const YDFleetState desired = YDFleetStore(_conninfo).state();
        // Reads the store's state directly; whichever version it holds active must be current on
        // both nodes.
        const YDFleetState::Version* active = desired.application("/shop")->active();
        ASSERT_TRUE(active);
        EXPECT_TRUE(allCurrent(active->version)) << round;
        // Both nodes must also report the same statuses.
        EXPECT_TRUE(eventually([&] { return statuses(one) == statuses(two); }));
    }
}

TEST_F(FleetTest, WithoutItsStoreANodeServesReadsRefusesChangesAndCatchesUpLater)
{
    Node& one = addNode("one");
    Node& two = addNode("two");
    deploy(one, "1.0");
    const QByteArray products = one.fleet().productsJson();

    // Stops the store server partway through the test.
    s_server->stop();
    // Changes are refused with a server error, and no files of 1.1 are written.
    expectRefused([&] { stage(two, package("1.1")); }, YD_ERROR_SERVER_ERR, "the fleet store is unreachable");
    EXPECT_FALSE(two.hasFiles("/shop", "1.1"));
    expectRefused([&] { one.fleet().remove("/shop", soon()); }, YD_ERROR_SERVER_ERR, "the fleet store is unreachable");
    // Reads still answer from the node's own state.
    EXPECT_EQ(products, one.fleet().productsJson());
    two.stop();
    two.start(); // starts from the state it kept
    EXPECT_EQ(products, two.fleet().productsJson());
    EXPECT_EQ("1.0", two.current("/shop"));

    s_server->start();
    // The nodes reconnect by themselves; a deployment then goes through.
    EXPECT_TRUE(eventually([&] {
        try {
            stage(two, package("1.1"));
            return true;
        } catch (const YDDaemonError&) {
            return false;
        }
    }, 30));
    // An activation through the other node then reaches both.
    one.fleet().activate("/shop@1.1", soon());
    EXPECT_TRUE(allCurrent("1.1"));
}

// Each hook appends its name and the node's folder to a file that every node can write.
TEST_F(FleetTest, RunOnceRunsOnOneNodeOnceAndActivateScriptsOnEveryNode)
{
    // Opened to every user so that scripts run as another user can append to the log.
    QTemporaryDir shared;
    ::chmod(QFile::encodeName(shared.path()).constData(), 0777);
    const QByteArray log = QFile::encodeName(shared.filePath("ran"));
    const auto hook = [&](const char* name) {
        // Each hook is a shell script appending its name and $YARL_APP_DIR to the shared log.
        return "#!/bin/sh\necho \"" + QByteArray(name) + " $YARL_APP_DIR\" >> " + log + "\n";
    };
    Node& one = addNode("one");
    Node& two = addNode("two");
    stage(one, package("1.0", "Shop", 0, {{"run-once", hook("run-once")}, {"activate", hook("activate")}}));
    EXPECT_TRUE(eventually([&] { return two.hasFiles("/shop", "1.0"); }));
    // Activated through two with run-once scripts requested by the third argument.
    two.fleet().activate("/shop@1.0", soon(), true);
    EXPECT_TRUE(allCurrent("1.0"));
    one.fleet().activate("/shop@1.0", soon(), true); // done already: not again
    two.fleet().activate("/shop@1.0", soon(), true);

    QFile ran(shared.filePath("ran"));
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = ran.readAll().trimmed().split('\n');
    // Over three activations run-once must appear once in the log and activate twice, once per
    // node.
    EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(), [](const QByteArray& l) { return l.startsWith("run-once"); }))
        << ran.fileName().toStdString();
    EXPECT_EQ(2, std::count_if(lines.begin(), lines.end(), [](const QByteArray& l) { return l.startsWith("activate"); }));
    // The run-once line comes first and names two's directory, the node it was activated through.
    EXPECT_TRUE(lines.first().startsWith("run-once " + QFile::encodeName(two.dir())));
}

TEST_F(FleetTest, ANewerSchemaIsRefused)
{
    YDPgConnection connection(_conninfo);
    // A schema table claiming version 99 is written by hand before the store prepares.
    connection.exec("CREATE TABLE yarl_schema (version integer NOT NULL)");
    connection.exec("INSERT INTO yarl_schema VALUES (99)");
    YDFleetStore store(_conninfo);
    // prepare() refuses a schema newer than the version 1 it knows.
    expectRefused([&] { store.prepare(); }, YD_ERROR_SERVER_ERR, "schema is version 99, newer than the version 1");
}

// A node ends abruptly at each point of fetching, staging and switching a version that
// the fleet wants; started again on its files, it converges.
TEST_F(FleetTest, ANodeKilledAtAnyStepConvergesAfterARestart)
{
    Node& one = addNode("one");
    stage(one, package("1.0"));
    one.fleet().activate("/shop@1.0", soon());
    stage(one, package("1.1"));
    // crashed stays true while each point kills the child; the loop ends at the first point the
    // child gets past, or at point 40.
    bool crashed = true;
    for (int point = 1; crashed && point < 40; ++point) {
        SCOPED_TRACE(point);
        // A fresh node each time, whose child process dies at the point.
        auto node = std::make_unique<Node>("crashing", _conninfo);
        // The parent stops the node at once, so only the forked child runs it.
        node->stop();
        const pid_t child = ::fork();
        if (child == 0) {
            // The child arms the point before starting, so the crash falls at that step; if the
            // point is never reached the child sleeps and exits 0.
            YDCrashPoint::arm(point);
            node->start();
            ::sleep(20);
            ::_exit(0);
        }
        int status = 0;
        // The node is done when it reports 1.0 active and 1.1 staged.
        const bool done = eventually([&] {
            return states(one)["crashing"] == QMap<QString, QString>{{"/shop@1.0", "active"}, {"/shop@1.1", "staged"}}
                   || ::waitpid(child, &status, WNOHANG) == child;
        });
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        // Exiting with the crash point's exit code means the point was hit; exit 0 or SIGKILL
        // means the child got through.
        crashed = WIFEXITED(status) && WEXITSTATUS(status) == YDCrashPoint::EXIT_CODE;
        EXPECT_TRUE(done);
        YDCrashPoint::arm(0);
        // Disarmed, the parent starts the node on the files the child left and expects 1.0 current
        // with 1.1's files present.
        node->start();
        EXPECT_TRUE(eventually([&] { return node->current("/shop") == "1.0" && node->hasFiles("/shop", "1.1"); }));
        // Deletes the node's row so the next round's node of the same name is not judged by this
        // round's states.
        YDPgConnection(_conninfo).exec("DELETE FROM yarl_nodes WHERE name = 'crashing'");
    }
    // Fails if every point up to 39 still crashed.
    EXPECT_FALSE(crashed) << "the node never got through";
}

} // namespace
