#ifndef FLEETSTORESERVER_H
#define FLEETSTORESERVER_H

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A throw-away PostgreSQL server for a test suite (scripts/throwaway-postgres.sh): its data
// and unix socket in a temporary directory, stopped by its pid when the object goes, or
// when the test program exits, whatever happened in between.
class FleetStoreServer
{
public:
    FleetStoreServer();
    ~FleetStoreServer();

    bool isRunning() const { return !_conninfo.isEmpty(); }
    // The server's start-up failure, for the test's message.
    QString failure() const { return _failure; }
    // A connection string for a database of its own, created empty.
    QByteArray newDatabase();
    // Ends the server at once, as a crash would, and starts it again on the same data.
    void stop();
    void start();

private:
    QByteArray run(const char* command);

    QTemporaryDir _dir;
    QByteArray _conninfo;
    QString _failure;
    int _databases = 0;
};

#endif
