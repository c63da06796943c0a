#ifndef YDFLEETSTORE_H
#define YDFLEETSTORE_H

#include "YDFleetState.h"
#include "YDNodesJson.h"
#include "YDPgConnection.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The fleet's PostgreSQL database, seen from one node: the desired state (applications,
// versions, activations), the packages stored once by their SHA-256 in chunks, and what
// every node reports (its heartbeat, the state of each version on it). All the fleet's
// SQL is here. The daemon creates and migrates the tables itself; a schema newer than it
// knows is refused. Every change runs in a Change, which holds the fleet's change lock
// (an advisory lock, so that two nodes changing at once are serialised by the server),
// counts up the generation and notifies every node when it commits.
class YDFleetStore
{
public:
    static constexpr int SCHEMA_VERSION = 1;
    // The channel on which nodes hear of changes.
    static constexpr const char* CHANNEL = "yarl_fleet";

    typedef YDNodesJson::Version NodeVersion;
    typedef YDNodesJson::Node Node;

    class Change
    {
    public:
        explicit Change(YDFleetStore& store);
        // The state as it is inside the change, with every other change committed before.
        const YDFleetState& state() const { return _state; }
        // Reads the state again, as the change has made it so far.
        void reload();

        int addApplication(const QString& name, const QString& baseUrl);
        // Inserts the version or replaces the one with the same version text; answers its id.
        int storeVersion(int applicationId, const YDFleetState::Version& version);
        void setStatus(int versionId, int status);
        void markRunOnceDone(int versionId);
        void recordActivation(int applicationId, int versionId);
        // Activations of the application, newest first: (activation id, version id).
        QList<QPair<qint64, int>> activations(int applicationId);
        void forgetActivationsAfter(int applicationId, qint64 activationId);
        void removeVersion(int versionId);
        void removeApplication(int applicationId);
        void reportVersion(const QString& node, const NodeVersion& version);
        // Answers the generation that the change made.
        qint64 commit();

    private:
        YDFleetStore& _store;
        YDPgConnection::Transaction _transaction;
        YDFleetState _state;
    };

    YDFleetStore(const QByteArray& conninfo);

    // Creates or migrates the tables; refuses a schema newer than this daemon's.
    void prepare();
    YDPgConnection& connection() { return _connection; }

    qint64 generation();
    YDFleetState state();

    // Stores the package file once under its SHA-256 (lower-case hex, which the caller
    // took of the very file), streamed in chunks, unless it is stored already.
    void storePackage(const QString& path, const QByteArray& sha256);
    // Writes the stored package to path and checks its SHA-256; throws with the reason.
    void fetchPackage(const QByteArray& sha256, const QString& path);

    // Heartbeat of the node, which also makes it known; answers the generation.
    qint64 heartbeat(const QString& node);
    // Replaces everything the node reported before.
    void report(const QString& node, const QList<NodeVersion>& versions);
    QList<Node> nodes(int nodeTimeoutSeconds);

    // Wakes when another node commits a change.
    void listen();

private:
    YDPgConnection _connection;
};

#endif
