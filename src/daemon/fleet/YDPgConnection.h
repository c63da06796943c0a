#ifndef YDPGCONNECTION_H
#define YDPGCONNECTION_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <libpq-fe.h>
#include <functional>
#include <memory>

// One connection to the fleet's PostgreSQL server through libpq, for one thread at a time.
// The connection string is the operator's (a keyword list or a URI): passwords, TLS and
// the rest come from it and from libpq's own files and variables (PGPASSFILE, sslmode...).
// Failures throw YDDaemonError with YD_ERROR_SERVER_ERR: "the fleet store is unreachable"
// with libpq's reason when the server cannot be reached, the statement's error otherwise.
// A connection that broke is made again at the next statement.
class YDPgConnection
{
public:
    // The rows of one statement; texts are UTF-8, bytea columns arrive as their bytes.
    class Result
    {
    public:
        explicit Result(PGresult* result) : _result(result, PQclear) {}
        int rows() const { return PQntuples(_result.get()); }
        bool isNull(int row, int column) const { return PQgetisnull(_result.get(), row, column); }
        QString text(int row, int column) const;
        QByteArray bytes(int row, int column) const;
        qint64 number(int row, int column) const;
        bool flag(int row, int column) const;
        ExecStatusType status() const { return PQresultStatus(_result.get()); }
        const char* errorField(int field) const { return PQresultErrorField(_result.get(), field); }

    private:
        std::shared_ptr<PGresult> _result;
    };

    explicit YDPgConnection(const QByteArray& conninfo);
    ~YDPgConnection();
    YDPgConnection(const YDPgConnection&) = delete;
    YDPgConnection& operator=(const YDPgConnection&) = delete;

    // Connects when not connected (or the connection broke); throws when it cannot.
    void ensureConnected();
    bool isConnected() const;
    void disconnect();

    // Runs one statement with text parameters ($1, $2...).
    Result exec(const char* sql, const QList<QByteArray>& params = {});
    // Inserts binary data as the one bytea parameter $n among text ones.
    Result execWithBytes(const char* sql, const QList<QByteArray>& params, int bytesParam);
    // Streams the rows of a query one by one to onRow, so that a large result is never
    // whole in memory; bytea columns are asked for in binary.
    void eachRow(const char* sql, const QList<QByteArray>& params, const std::function<void(const Result&)>& onRow);

    // The socket to wait on for notifications, and the channels' payloads that arrived.
    int socket() const;
    QList<QByteArray> takeNotifications();

    // Statements inside a transaction: BEGIN on construction, ROLLBACK unless commit().
    class Transaction
    {
    public:
        explicit Transaction(YDPgConnection& connection, const char* begin = "BEGIN");
        ~Transaction();
        void commit();

    private:
        YDPgConnection& _connection;
        bool _done = false;
    };

private:
    Result run(const char* sql, const QList<QByteArray>& params, int bytesParam, int resultFormat);
    [[noreturn]] void fail(const QString& what);
    bool lostConnection(const Result& result) const;

    QByteArray _conninfo;
    PGconn* _conn = nullptr;
};

#endif
