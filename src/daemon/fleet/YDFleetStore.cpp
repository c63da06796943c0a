/*
 * Keeps the fleet's shared state in PostgreSQL and gives each node its reads and writes over one
 * YDPgConnection. prepare() runs first: under a schema lock it creates the tables when none exist.
 * The plain reads, state() and nodes(), run in a read-only repeatable-read transaction, so their
 * several SELECTs see one snapshot; readState turns the rows into a YDFleetState. Writes to the
 * desired state go through Change, which takes the change lock and reads the state, then runs its
 * statements. At commit it drops old unused packages, counts up the generation and notifies the
 * channel.
 */
#include "YDFleetStore.h"

#include "YDApplicationId.h"
#include "YDDaemonError.h"
#include "YDSha256.h"

#include <QFile>

namespace {

// Advisory lock keys of the fleet: one for schema changes, one for changes of the state.
const QByteArray SCHEMA_LOCK = "7310119001";
// Both keys go as text parameters to pg_advisory_xact_lock, and the server converts them.
// Transaction-level locks are released at commit or rollback, so no statement unlocks them.
const QByteArray CHANGE_LOCK = "7310119002";
// 1 << 20 is 1,048,576 bytes per chunk row; a 2.5 MiB file becomes chunks 0, 1 and 2, the last
// holding 0.5 MiB.
const qint64 CHUNK_BYTES = 1 << 20;
// A package that no version uses is dropped once it is this old, so that a package
// stored by a stage that has not recorded its version yet stays.
const char* const UNUSED_PACKAGE_AGE = "1 hour";
// Server time in whole seconds since the epoch, spliced into the SQL text so that last_updated
// comes from the server's clock rather than from the node's.
const char* const NOW = "extract(epoch FROM now())::bigint";

// prepare() runs these in order on a store without a schema. The last statement records schema
// version 1, so a later prepare() finds 1 and runs none of them.
const char* const SCHEMA_V1[] = {
    "CREATE TABLE yarl_generation (only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row),"
    " generation bigint NOT NULL)",
    "INSERT INTO yarl_generation VALUES (true, 0)",
    "CREATE TABLE yarl_packages (sha256 text PRIMARY KEY, size bigint NOT NULL,"
    " stored_at timestamptz NOT NULL DEFAULT now())",
    "CREATE TABLE yarl_package_chunks (sha256 text NOT NULL REFERENCES yarl_packages ON DELETE CASCADE,"
    " seq integer NOT NULL, data bytea NOT NULL, PRIMARY KEY (sha256, seq))",
    // Packages are zip files: compressing them again costs the server time and saves nothing.
    "ALTER TABLE yarl_package_chunks ALTER COLUMN data SET STORAGE EXTERNAL",
    "CREATE TABLE yarl_applications (id serial PRIMARY KEY, base_url text NOT NULL UNIQUE, name text NOT NULL)",
    "CREATE TABLE yarl_versions (id serial PRIMARY KEY,"
    " application_id integer NOT NULL REFERENCES yarl_applications ON DELETE CASCADE,"
    " version text NOT NULL, status integer NOT NULL, last_updated bigint NOT NULL,"
    " user_params text NOT NULL, yd_params text NOT NULL, sha256 text NOT NULL REFERENCES yarl_packages,"
    " run_once_done boolean NOT NULL DEFAULT false, UNIQUE (application_id, version))",
    "CREATE TABLE yarl_activations (id bigserial PRIMARY KEY,"
    " application_id integer NOT NULL REFERENCES yarl_applications ON DELETE CASCADE,"
    " version_id integer NOT NULL REFERENCES yarl_versions ON DELETE CASCADE)",
    "CREATE TABLE yarl_nodes (name text PRIMARY KEY, heartbeat timestamptz NOT NULL)",
    "CREATE TABLE yarl_node_versions (node text NOT NULL REFERENCES yarl_nodes ON DELETE CASCADE,"
    " application_id text NOT NULL, sha256 text NOT NULL, state text NOT NULL, reason text NOT NULL,"
    " PRIMARY KEY (node, application_id))",
    "INSERT INTO yarl_schema VALUES (1)",
};

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// The state as the connection sees it now (inside a transaction: as the transaction sees it).
YDFleetState readState(YDPgConnection& connection)
{
    YDFleetState state;
    // Every query of readState goes through the caller's connection, so inside a repeatable-read
    // transaction the generation and the rows come from one snapshot.
    state.generation = connection.exec("SELECT generation FROM yarl_generation").number(0, 0);
    const YDPgConnection::Result applications =
        connection.exec("SELECT id, base_url, name FROM yarl_applications ORDER BY base_url, id");
    // Maps an application's database id to its position in state.applications, so that versions
    // are attached in one pass.
    QMap<int, int> indexOf;
    for (int row = 0; row < applications.rows(); ++row) {
        YDFleetState::Application application;
        application.id = int(applications.number(row, 0));
        application.baseUrl = applications.text(row, 1);
        application.name = applications.text(row, 2);
        indexOf[application.id] = int(state.applications.size());
        state.applications.append(application);
    }
    // Ordered by id, so each application's versions arrive in the order they were first inserted;
    // a version replaced by storeVersion keeps its id and its place.
    const YDPgConnection::Result versions = connection.exec(
        "SELECT id, application_id, version, status, last_updated, user_params, yd_params, sha256, run_once_done"
        " FROM yarl_versions ORDER BY id");
    for (int row = 0; row < versions.rows(); ++row) {
        YDFleetState::Version version;
        version.id = int(versions.number(row, 0));
        version.version = versions.text(row, 2);
        version.status = int(versions.number(row, 3));
        version.lastUpdated = versions.number(row, 4);
        version.userParams = versions.text(row, 5);
        version.ydParams = versions.text(row, 6);
        version.sha256 = versions.bytes(row, 7);
        version.runOnceDone = versions.flag(row, 8);
        const auto index = indexOf.find(int(versions.number(row, 1)));
        // A version whose application_id is not among the rows read is dropped.
        if (index != indexOf.end())
            state.applications[*index].versions.append(version);
    }
    return state;
}

} // namespace

YDFleetStore::YDFleetStore(const QByteArray& conninfo) : _connection(conninfo)
{
}

void YDFleetStore::prepare()
{
    YDPgConnection::Transaction transaction(_connection);
    // Serialises nodes starting together: only one of them finds version 0 and creates the tables,
    // and the others wait and then find version 1.
    _connection.exec("SELECT pg_advisory_xact_lock($1)", {SCHEMA_LOCK});
    _connection.exec("CREATE TABLE IF NOT EXISTS yarl_schema (version integer NOT NULL)");
    // coalesce answers 0 when yarl_schema has no row, as on a new database.
    const YDPgConnection::Result found = _connection.exec("SELECT coalesce(max(version), 0) FROM yarl_schema");
    const qint64 version = found.number(0, 0);
    if (version > SCHEMA_VERSION) {
        throw YDDaemonError(YD_ERROR_SERVER_ERR,
                            QString("The fleet store's schema is version %1, newer than the version %2 this daemon "
                                    "knows; upgrade the daemon")
                                .arg(version)
                                .arg(SCHEMA_VERSION));
    }
    // The whole schema is created inside this transaction, so a failing statement rolls all of it
    // back, and the next prepare() starts again from 0.
    if (version == 0) {
        for (const char* statement : SCHEMA_V1)
            _connection.exec(statement);
    }
    transaction.commit();
}

qint64 YDFleetStore::generation()
{
    return _connection.exec("SELECT generation FROM yarl_generation").number(0, 0);
}

YDFleetState YDFleetStore::state()
{
    // One snapshot for the several SELECTs of readState, so the generation matches the rows even
    // if a change commits meanwhile.
    YDPgConnection::Transaction transaction(_connection, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    YDFleetState state = readState(_connection);
    transaction.commit();
    return state;
}

// The first UPDATE runs outside any transaction. When the package is already stored it only
// refreshes stored_at and returns, and the file is never read.
void YDFleetStore::storePackage(const QString& path, const QByteArray& sha256)
{
    // Touched, so that it is not dropped as unused before its version is recorded.
    if (_connection.exec("UPDATE yarl_packages SET stored_at=now() WHERE sha256=$1 RETURNING 1", {sha256}).rows() > 0)
        return;
    QFile file(path);
    // The file is opened before the transaction begins, so an unreadable file takes no lock.
    if (!file.open(QIODevice::ReadOnly))
        throw YDDaemonError(YD_ERROR_FILE_ERROR, QString("Unable to read %1. %2").arg(path, file.errorString()));
    YDPgConnection::Transaction transaction(_connection);
    // hashtext turns the SHA-256 text into an integer key, so only nodes storing the same package
    // wait for each other.
    _connection.exec("SELECT pg_advisory_xact_lock(hashtext($1))", {sha256});
    // Checked again under the lock. Returning here leaves the transaction uncommitted; the
    // Transaction destructor rolls it back, which also releases the lock.
    if (_connection.exec("SELECT 1 FROM yarl_packages WHERE sha256=$1", {sha256}).rows() > 0)
        return; // another node stored it meanwhile
    // The size is the file's size when it was opened; an empty file gets its row with size 0 and
    // no chunk rows.
    _connection.exec("INSERT INTO yarl_packages (sha256, size) VALUES ($1, $2)", {sha256, number(file.size())});
    for (int seq = 0; !file.atEnd(); ++seq) {
        const QByteArray chunk = file.read(CHUNK_BYTES);
        // An empty read with an error set means the file failed; an empty read without one is
        // followed by atEnd() ending the loop.
        if (chunk.isEmpty() && file.error() != QFile::NoError)
            throw YDDaemonError(YD_ERROR_FILE_ERROR, QString("Unable to read %1. %2").arg(path, file.errorString()));
        // Parameter 2, the chunk, is sent in binary, so its bytes reach the bytea column
        // unchanged.
        _connection.execWithBytes("INSERT INTO yarl_package_chunks VALUES ($1, $2, $3)", {sha256, number(seq), chunk}, 2);
    }
    // Other nodes see the package row and all its chunks together, at commit.
    transaction.commit();
}

void YDFleetStore::fetchPackage(const QByteArray& sha256, const QString& path)
{
    QFile file(path);
    // Truncates any earlier file at path before the first row arrives.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw YDDaemonError(YD_ERROR_FILE_ERROR, QString("Unable to write %1. %2").arg(path, file.errorString()));
    YDSha256 hash;
    int chunks = 0;
    // Rows are streamed one at a time in seq order, so the package is never whole in memory, and
    // the hash is taken over exactly the bytes written.
    _connection.eachRow("SELECT data FROM yarl_package_chunks WHERE sha256=$1 ORDER BY seq", {sha256},
                        [&](const YDPgConnection::Result& row) {
                            const QByteArray data = row.bytes(0, 0);
                            hash.addData(data);
                            if (file.write(data) != data.size())
                                throw YDDaemonError(YD_ERROR_FILE_ERROR,
                                                    QString("Unable to write %1. %2").arg(path, file.errorString()));
                            ++chunks;
                        });
    if (!file.flush())
        throw YDDaemonError(YD_ERROR_FILE_ERROR, QString("Unable to write %1. %2").arg(path, file.errorString()));
    // With no chunk rows the store does not know the package. The count is kept by the callback
    // because eachRow answers no row count.
    if (chunks == 0)
        throw YDDaemonError(YD_ERROR_FILE_ERROR, QString("The fleet store holds no package %1").arg(QString::fromLatin1(sha256)));
    const QByteArray actual = hash.hexResult();
    // The comparison is of hex texts, so it holds only when sha256 is written the way hexResult
    // writes it.
    if (actual != sha256) {
        throw YDDaemonError(YD_ERROR_FILE_ERROR, QString("The stored package %1 does not match its SHA-256: it reads as %2")
                                                     .arg(QString::fromLatin1(sha256), QString::fromLatin1(actual)));
    }
}

qint64 YDFleetStore::heartbeat(const QString& node)
{
    // PostgreSQL runs a data-modifying WITH statement once even though the SELECT does not read
    // it. One round trip thus records the heartbeat and answers the generation.
    return _connection
        .exec("WITH beat AS (INSERT INTO yarl_nodes VALUES ($1, now()) ON CONFLICT (name) DO UPDATE SET heartbeat=now())"
              " SELECT generation FROM yarl_generation",
              {utf8(node)})
        .number(0, 0);
}

void YDFleetStore::report(const QString& node, const QList<NodeVersion>& versions)
{
    // Upserting the node first gives yarl_node_versions its foreign key. The delete and the
    // inserts share one transaction, so other nodes never see the node with only part of its
    // versions.
    YDPgConnection::Transaction transaction(_connection);
    _connection.exec("INSERT INTO yarl_nodes VALUES ($1, now()) ON CONFLICT (name) DO UPDATE SET heartbeat=now()",
                     {utf8(node)});
    _connection.exec("DELETE FROM yarl_node_versions WHERE node=$1", {utf8(node)});
    for (const NodeVersion& version : versions) {
        _connection.exec("INSERT INTO yarl_node_versions VALUES ($1, $2, $3, $4, $5)",
                         {utf8(node), utf8(version.applicationId), version.sha256, utf8(version.state),
                          utf8(version.reason)});
    }
    transaction.commit();
}

QList<YDFleetStore::Node> YDFleetStore::nodes(int nodeTimeoutSeconds)
{
    YDPgConnection::Transaction transaction(_connection, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    // Both the age and the liveness come from the server's clock. For a timeout of 30 and a
    // heartbeat 45.7 seconds ago, the row gives 45 and false.
    const YDPgConnection::Result nodes = _connection.exec(
        "SELECT name, floor(extract(epoch FROM now() - heartbeat))::bigint,"
        " heartbeat > now() - make_interval(secs => $1) FROM yarl_nodes ORDER BY name",
        {number(nodeTimeoutSeconds)});
    QList<Node> result;
    QMap<QString, int> indexOf;
    for (int row = 0; row < nodes.rows(); ++row) {
        Node node;
        node.name = nodes.text(row, 0);
        // A negative age is shown as 0.
        node.secondsSinceHeartbeat = std::max<qint64>(0, nodes.number(row, 1));
        node.live = nodes.flag(row, 2);
        indexOf[node.name] = int(result.size());
        result.append(node);
    }
    const YDPgConnection::Result versions = _connection.exec(
        "SELECT node, application_id, sha256, state, reason FROM yarl_node_versions ORDER BY node, application_id");
    for (int row = 0; row < versions.rows(); ++row) {
        const auto index = indexOf.find(versions.text(row, 0));
        // Version rows of a node not read by the first query are skipped.
        if (index == indexOf.end())
            continue;
        result[*index].versions.append(
            {versions.text(row, 1), versions.bytes(row, 2), versions.text(row, 3), versions.text(row, 4)});
    }
    transaction.commit();
    return result;
}

void YDFleetStore::listen()
{
    // LISTEN takes a channel name, not a parameter, so the name is spliced into the text.
    // Notifications then arrive through the connection's socket and takeNotifications().
    _connection.exec((QByteArray("LISTEN ") + CHANNEL).constData());
}

// _transaction is declared before _state, so BEGIN runs first, then the lock is taken and the
// state is read under it. The lock holds until commit, or until the Change is destroyed
// uncommitted and rolled back.
YDFleetStore::Change::Change(YDFleetStore& store) : _store(store), _transaction(store._connection)
{
    _store._connection.exec("SELECT pg_advisory_xact_lock($1)", {CHANGE_LOCK});
    // Read after the lock is granted, so in a read-committed transaction it shows every change
    // committed before this one.
    _state = readState(_store._connection);
}

int YDFleetStore::Change::addApplication(const QString& name, const QString& baseUrl)
{
    return int(_store._connection
                   .exec("INSERT INTO yarl_applications (base_url, name) VALUES ($1, $2) RETURNING id",
                         {utf8(baseUrl), utf8(name)})
                   .number(0, 0));
}

// lastUpdated and runOnceDone of the given version are not sent. The server stamps last_updated,
// and a replaced version has run_once_done reset to false.
int YDFleetStore::Change::storeVersion(int applicationId, const YDFleetState::Version& version)
{
    const QByteArray sql = QByteArray(
        "INSERT INTO yarl_versions (application_id, version, status, last_updated, user_params, yd_params, sha256)"
        " VALUES ($1, $2, $3, ") + NOW + ", $4, $5, $6)"
        " ON CONFLICT (application_id, version) DO UPDATE SET status=EXCLUDED.status,"
        " last_updated=EXCLUDED.last_updated, user_params=EXCLUDED.user_params, yd_params=EXCLUDED.yd_params,"
        " sha256=EXCLUDED.sha256, run_once_done=false RETURNING id";
    // On a conflict RETURNING answers the existing row's id, so a replaced version keeps its id.
    return int(_store._connection
                   .exec(sql.constData(), {number(applicationId), utf8(version.version), number(version.status),
                                           utf8(version.userParams), utf8(version.ydParams), version.sha256})
                   .number(0, 0));
}

void YDFleetStore::Change::setStatus(int versionId, int status)
{
    // A status change also stamps last_updated with server time.
    const QByteArray sql = QByteArray("UPDATE yarl_versions SET status=$2, last_updated=") + NOW + " WHERE id=$1";
    _store._connection.exec(sql.constData(), {number(versionId), number(status)});
}

void YDFleetStore::Change::markRunOnceDone(int versionId)
{
    _store._connection.exec("UPDATE yarl_versions SET run_once_done=true WHERE id=$1", {number(versionId)});
}

void YDFleetStore::Change::recordActivation(int applicationId, int versionId)
{
    // Each activation gets a growing bigserial id, so later activations sort above earlier ones.
    _store._connection.exec("INSERT INTO yarl_activations (application_id, version_id) VALUES ($1, $2)",
                            {number(applicationId), number(versionId)});
}

QList<QPair<qint64, int>> YDFleetStore::Change::activations(int applicationId)
{
    // Newest first: with activations 5, 8 and 12, the list starts with 12.
    const YDPgConnection::Result rows = _store._connection.exec(
        "SELECT id, version_id FROM yarl_activations WHERE application_id=$1 ORDER BY id DESC", {number(applicationId)});
    QList<QPair<qint64, int>> result;
    for (int row = 0; row < rows.rows(); ++row)
        result.append({rows.number(row, 0), int(rows.number(row, 1))});
    return result;
}

void YDFleetStore::Change::forgetActivationsAfter(int applicationId, qint64 activationId)
{
    // Drops every activation newer than activationId: given 5, 8 and 12 and activationId 8, only
    // 12 goes, and 8 itself stays.
    _store._connection.exec("DELETE FROM yarl_activations WHERE application_id=$1 AND id>$2",
                            {number(applicationId), number(activationId)});
}

void YDFleetStore::Change::removeVersion(int versionId)
{
    // Deleting the version cascades to its activations. Its package row stays until a commit drops
    // it as unused.
    _store._connection.exec("DELETE FROM yarl_versions WHERE id=$1", {number(versionId)});
}

void YDFleetStore::Change::removeApplication(int applicationId)
{
    // Cascades to the application's versions and to its activations.
    _store._connection.exec("DELETE FROM yarl_applications WHERE id=$1", {number(applicationId)});
}

void YDFleetStore::Change::reportVersion(const QString& node, const NodeVersion& version)
{
    // Unlike report(), this upserts one application's row and leaves the node's other rows in
    // place.
    _store._connection.exec("INSERT INTO yarl_nodes VALUES ($1, now()) ON CONFLICT (name) DO UPDATE SET heartbeat=now()",
                            {utf8(node)});
    _store._connection.exec(
        "INSERT INTO yarl_node_versions VALUES ($1, $2, $3, $4, $5) ON CONFLICT (node, application_id)"
        " DO UPDATE SET sha256=EXCLUDED.sha256, state=EXCLUDED.state, reason=EXCLUDED.reason",
        {utf8(node), utf8(version.applicationId), version.sha256, utf8(version.state), utf8(version.reason)});
}

void YDFleetStore::Change::reload()
{
    // Reads through the change's own transaction, so the result includes what the change has done
    // so far, uncommitted.
    _state = readState(_store._connection);
}

qint64 YDFleetStore::Change::commit()
{
    // Runs inside the change, under its lock; a package still named by any version, including one
    // this change has just stored, is kept.
    const QByteArray dropUnused = QByteArray("DELETE FROM yarl_packages p WHERE stored_at < now() - interval '")
                                  + UNUSED_PACKAGE_AGE
                                  + "' AND NOT EXISTS (SELECT 1 FROM yarl_versions v WHERE v.sha256=p.sha256)";
    _store._connection.exec(dropUnused.constData());
    const qint64 generation =
        _store._connection.exec("UPDATE yarl_generation SET generation=generation+1 RETURNING generation").number(0, 0);
    // The server delivers the notification only when the transaction commits, so listeners never
    // hear of a generation they cannot read yet. Its payload is the new generation as text.
    _store._connection.exec("SELECT pg_notify($1, $2)", {CHANNEL, number(generation)});
    _transaction.commit();
    return generation;
}
