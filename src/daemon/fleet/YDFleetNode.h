#ifndef YDFLEETNODE_H
#define YDFLEETNODE_H

#include "YDDeployment.h"
#include "YDFleetState.h"
#include "YDFleetStore.h"
#include "YDNodesJson.h"

#include <QHash>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class YDDeploymentService;

// The daemon as one node of a fleet whose desired state lives in PostgreSQL
// (YDFleetStore). Commands change the desired state; every node, this one included,
// converges its own install tree to it through its local YDDeploymentService, which keeps
// the crash-safe journal and the "current" links as on a single server:
//
// - stage stores the package once in the store, stages it here and records the version;
//   the other nodes fetch the package, check its SHA-256 and stage it themselves;
// - activate and rollback wait until every live node has staged the version, then record
//   the switch, which every node makes on notification (LISTEN/NOTIFY, and a periodic
//   check besides);
// - remove and the retention of old versions remove everywhere.
//
// Reads are answered from the last desired state read, kept in the data directory, so
// that they go on while the store is away. A background thread listens, beats the
// node's heartbeat, converges and reconnects with back-off after the store was lost.
class YDFleetNode : public YDDeployment
{
public:
    struct Settings
    {
        QByteArray conninfo;
        QString name;
        QString dataDir;
        // A node whose heartbeat is older is not waited for.
        int nodeTimeoutSeconds = 15;
        int keepVersions = 5;
        // How long a node's own staging of a version may take.
        std::chrono::milliseconds stageTimeLimit{30000};
    };

    YDFleetNode(YDDeploymentService& local, const Settings& settings);
    ~YDFleetNode() override;

    // Loads the state kept from the last run, prepares the store's tables when it can be
    // reached (a schema newer than this daemon's throws) and starts the background thread.
    void start();
    void stop();

    QByteArray productsJson() override;
    QString productJson(const QString& productId) override;
    QString stage(const QString& packagePath, YDPackageParameters yarlParams, const YDPackageParameters& userParams,
                  Clock::time_point deadline,
                  const YDClientIdentity& sender = YDClientIdentity::ofThisProcess()) override;
    // With runOnce, the version's run-once script runs on this node, once in the whole
    // fleet: the change that records it as done holds the fleet's change lock meanwhile.
    void activate(const QString& id, Clock::time_point deadline, bool runOnce = false) override;
    void rollback(const QString& productId, Clock::time_point deadline) override;
    void remove(const QString& productId, Clock::time_point deadline) override;
    QByteArray nodesJson() override;

    // Waits until this node has brought itself to the generation of the desired state, or
    // the deadline passed; answers whether it has.
    bool awaitConvergence(qint64 generation, Clock::time_point deadline);

private:
    // What this node did with one version of the desired state.
    struct Local
    {
        QByteArray sha256;
        QString failure; // empty once staged and, when it is wanted active, switched to
    };

    void run();
    void waitForWork(std::chrono::milliseconds timeout);
    void wake();
    // One pass of bringing this node to the desired state, on the background thread;
    // failures of earlier passes are tried again when retryFailures says so.
    void converge(bool retryFailures);
    bool hasFailures() const;
    void keepState(const YDFleetState& state);
    void convergeLocally(const std::function<void()>& step, const QString& what);
    void convergeApplication(const YDFleetState::Application& application, bool retryFailures);
    void stageMissing(const YDFleetState::Application& application, bool skipActiveHere, bool retryFailures);
    void stageHere(const YDFleetState::Application& application, const YDFleetState::Version& version);
    void switchActive(const YDFleetState::Application& application);
    void removeExtra(const YDFleetState::Application& application);
    void removeApplicationsNotWanted(const YDFleetState& state);
    void reportStates(const YDFleetState& state);
    void dropUnneededPackages(const YDFleetState& state);
    QString cachedPackage(const QByteArray& sha256) const;
    QString copyIntoCache(const QString& packagePath, const YDClientIdentity& sender, Clock::time_point deadline);
    void saveLocal();
    void loadLocal();
    // Waits until every live node has staged the version; throws when one failed or
    // the deadline passed.
    void waitForNodes(const QString& applicationId, const QByteArray& sha256, Clock::time_point deadline);
    void retire(YDFleetStore::Change& change, const QString& baseUrl);
    static int rollbackTarget(YDFleetStore::Change& change, const YDFleetState::Application& application);

    YDDeploymentService& _local;
    Settings _settings;
    // The background thread's connection, the one changing commands share and the one
    // getNodes uses, so that it never waits for a change.
    YDFleetStore _listener;
    YDFleetStore _commands;
    std::mutex _commandsMutex;
    YDFleetStore _reads;
    std::mutex _readsMutex;
    // A stage and the background thread change this node's files one at a time.
    std::mutex _convergeMutex;
    // The generation the node has brought itself to.
    qint64 _appliedGeneration = -1;
    std::condition_variable _applied;
    QHash<QString, Local> _localVersions;
    QList<YDNodesJson::Version> _lastReport;
    std::mutex _stateMutex;
    YDFleetState _state;
    QByteArray _productsJson;
    std::thread _thread;
    std::atomic<bool> _stopping{false};
    int _wakePipe[2] = {-1, -1};
};

#endif
