/*
 * Wraps libpq for the fleet store. run() connects when needed and sends each statement with text
 * parameters, one of which may be binary. It retries once when a connection that lay idle was lost
 * and turns every other failure into a YDDaemonError. Result shares ownership of a PGresult and
 * reads its cells as text, bytes, numbers or flags. eachRow() streams a query in single-row mode
 * instead, and takeNotifications() drains LISTEN payloads. Transaction sends BEGIN when built and
 * ROLLBACK when destroyed, unless commit() succeeded.
 */
#include "YDPgConnection.h"

#include "YDDaemonError.h"
#include "YDLog.h"
#include "YDLogText.h"

#include <vector>

namespace {

// libpq's texts end with a line feed and may hold several lines.
QString reason(const char* message)
{
    // "could not connect\nis the server running?\n" becomes "could not connect; is the server
    // running?".
    return QString::fromUtf8(message).trimmed().replace('\n', "; ");
}

// The server's notices ("relation already exists, skipping") are for a log, not stderr.
void logNotice(void*, const char* message)
{
    yDebug2(YD_LOG) << "Fleet store:" << YDLogText::escaped(reason(message)) << endl;
}

} // namespace

QString YDPgConnection::Result::text(int row, int column) const
{
    // Uses the cell's length rather than a terminating zero; a NULL cell reads as an empty string.
    return QString::fromUtf8(PQgetvalue(_result.get(), row, column), PQgetlength(_result.get(), row, column));
}

QByteArray YDPgConnection::Result::bytes(int row, int column) const
{
    return QByteArray(PQgetvalue(_result.get(), row, column), PQgetlength(_result.get(), row, column));
}

qint64 YDPgConnection::Result::number(int row, int column) const
{
    // Reads the cell as decimal text; a NULL or non-numeric cell gives 0.
    return QByteArray(PQgetvalue(_result.get(), row, column)).toLongLong();
}

bool YDPgConnection::Result::flag(int row, int column) const
{
    // Text-format booleans arrive as "t" or "f"; a NULL reads as false.
    return PQgetvalue(_result.get(), row, column)[0] == 't';
}

YDPgConnection::YDPgConnection(const QByteArray& conninfo) : _conninfo(conninfo)
{
}

YDPgConnection::~YDPgConnection()
{
    disconnect();
}

bool YDPgConnection::isConnected() const
{
    return _conn && PQstatus(_conn) == CONNECTION_OK;
}

void YDPgConnection::disconnect()
{
    if (_conn)
        PQfinish(_conn);
    _conn = nullptr;
}

void YDPgConnection::ensureConnected()
{
    if (isConnected())
        return;
    disconnect();
    // A server that does not answer must not hold a command for ever; the operator's own
    // connect_timeout, given in the connection string, wins over this one.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"5", "yarl-deployment-daemon", _conninfo.constData(), nullptr};
    // expand_dbname is 1, so libpq parses the conninfo in dbname as a whole connection string.
    // Since it comes last, it overrides the defaults before it.
    _conn = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(_conn) != CONNECTION_OK) {
        const QString why = reason(PQerrorMessage(_conn));
        disconnect();
        throw YDDaemonError(YD_ERROR_SERVER_ERR, "the fleet store is unreachable: " + why);
    }
    // Installed on each new connection, since a reconnect makes a fresh PGconn.
    PQsetNoticeProcessor(_conn, logNotice, nullptr);
}

void YDPgConnection::fail(const QString& what)
{
    const QString why = reason(PQerrorMessage(_conn));
    // A broken connection is dropped so that the next statement connects again.
    if (PQstatus(_conn) != CONNECTION_OK) {
        disconnect();
        throw YDDaemonError(YD_ERROR_SERVER_ERR, "the fleet store is unreachable: " + why);
    }
    throw YDDaemonError(YD_ERROR_SERVER_ERR, QString("The fleet store was unable to %1: %2").arg(what, why));
}

// A failure of the connection rather than of the statement: the client's own (no SQL
// state), a connection exception (08...) or the server shutting down (57P...).
bool YDPgConnection::lostConnection(const Result& result) const
{
    if (PQstatus(_conn) != CONNECTION_OK)
        return true;
    const char* state = result.errorField(PG_DIAG_SQLSTATE);
    // A missing SQLSTATE means libpq itself failed, not the server.
    return !state || qstrncmp(state, "08", 2) == 0 || qstrncmp(state, "57P", 3) == 0;
}

YDPgConnection::Result YDPgConnection::run(const char* sql, const QList<QByteArray>& params, int bytesParam,
                                           int resultFormat)
{
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (int i = 0; i < params.size(); ++i) {
        values.push_back(params[i].constData());
        lengths.push_back(int(params[i].size()));
        // A bytesParam of -1, as exec() passes, sends every parameter as text.
        formats.push_back(i == bytesParam ? 1 : 0);
    }
    for (int attempt = 0;; ++attempt) {
        ensureConnected();
        // Read before the statement runs, since a failure changes the transaction status.
        const bool outsideTransaction = PQtransactionStatus(_conn) == PQTRANS_IDLE;
        Result result(PQexecParams(_conn, sql, int(params.size()), nullptr, values.data(), lengths.data(),
                                   formats.data(), resultFormat));
        const ExecStatusType status = result.status();
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return result;
        if (lostConnection(result)) {
            const QString why = reason(PQerrorMessage(_conn));
            disconnect();
            // A connection that the server dropped while it lay idle (a restart) is made
            // again once; inside a transaction the transaction is lost, and so is the change.
            if (outsideTransaction && attempt == 0)
                continue;
            throw YDDaemonError(YD_ERROR_SERVER_ERR, "the fleet store is unreachable: " + why);
        }
        // Names the statement by its first three words, e.g. "INSERT INTO yarl_packages". fail
        // never returns, so the loop ends here.
        fail(QString("run \"%1\"").arg(QString::fromUtf8(sql).section(' ', 0, 2)));
    }
}

YDPgConnection::Result YDPgConnection::exec(const char* sql, const QList<QByteArray>& params)
{
    return run(sql, params, -1, 0);
}

YDPgConnection::Result YDPgConnection::execWithBytes(const char* sql, const QList<QByteArray>& params, int bytesParam)
{
    return run(sql, params, bytesParam, 0);
}

void YDPgConnection::eachRow(const char* sql, const QList<QByteArray>& params,
                             const std::function<void(const Result&)>& onRow)
{
    ensureConnected();
    std::vector<const char*> values;
    for (const QByteArray& param : params)
        values.push_back(param.constData());
    // Asks for every column in binary. Single-row mode must be set right after sending, before any
    // result is read.
    if (!PQsendQueryParams(_conn, sql, int(params.size()), nullptr, values.data(), nullptr, nullptr, 1)
        || !PQsetSingleRowMode(_conn))
        fail("send a query");
    QString failure;
    // Every result is read until PQgetResult answers null, so the connection is free for the next
    // statement even after a failure.
    while (PGresult* raw = PQgetResult(_conn)) {
        const Result row(raw);
        const ExecStatusType status = PQresultStatus(raw);
        if (status == PGRES_SINGLE_TUPLE && failure.isEmpty()) {
            try {
                onRow(row);
            } catch (const YDDaemonError& e) {
                failure = e.errorString(); // the remaining rows are read and dropped
            }
        } else if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && failure.isEmpty()) {
            failure = reason(PQresultErrorMessage(raw));
        }
    }
    // A connection lost mid-stream is reported as such and dropped, ahead of any row failure.
    if (PQstatus(_conn) != CONNECTION_OK)
        fail("read a query's rows");
    if (!failure.isEmpty())
        throw YDDaemonError(YD_ERROR_SERVER_ERR, failure);
}

int YDPgConnection::socket() const
{
    return _conn ? PQsocket(_conn) : -1;
}

QList<QByteArray> YDPgConnection::takeNotifications()
{
    QList<QByteArray> payloads;
    if (!_conn)
        return payloads;
    // Reads whatever the socket holds without blocking; a failure there means the connection
    // broke.
    if (!PQconsumeInput(_conn))
        fail("read notifications");
    while (PGnotify* notify = PQnotifies(_conn)) {
        payloads.append(QByteArray(notify->extra));
        PQfreemem(notify);
    }
    return payloads;
}

YDPgConnection::Transaction::Transaction(YDPgConnection& connection, const char* begin) : _connection(connection)
{
    _connection.exec(begin);
}

YDPgConnection::Transaction::~Transaction()
{
    // After commit there is nothing to undo, and a lost connection has nothing to send to.
    if (_done || !_connection.isConnected())
        return;
    // Calls PQexec directly rather than exec(), so that the destructor never throws or reconnects.
    PGresult* result = PQexec(_connection._conn, "ROLLBACK");
    PQclear(result);
}

void YDPgConnection::Transaction::commit()
{
    _connection.exec("COMMIT");
    // Set only after COMMIT succeeded; when COMMIT throws, the destructor still sends ROLLBACK.
    _done = true;
}
