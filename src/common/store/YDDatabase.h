#ifndef YDDATABASE_H
#define YDDATABASE_H

#include "YDDatabasePreparedStatement.h"

struct sqlite3;

// A connection to the SQLite file that stores application and version records. Other
// processes may open the same file; a writer waits up to BUSY_TIMEOUT_MS for another
// one's lock before giving up. A connection and its statements serve one thread at a
// time; threads that work at the same time open connections of their own.
class YDDatabase
{
public:
    enum { BUSY_TIMEOUT_MS = 5000 };

    YDDatabase();
    // Closes the connection.
    virtual ~YDDatabase();
    YDDatabase(const YDDatabase&) = delete;
    YDDatabase& operator=(const YDDatabase&) = delete;

    // Opens (creating it when missing) the database file, closing any connection open
    // so far.
    bool openDb(const char* dbpath);

    // A new statement owned by the caller; error() tells whether preparing worked.
    YDDatabasePreparedStatement* prepare(const char* sql);

    // The connection's last SQLite result code and message.
    int error() const;
    const char* errorString() const;

    // Creates the tables and indexes unless they exist; false at the first statement
    // that fails.
    bool createSchema();

    void begin();
    void commit();
    void rollback();

    int lastRowId() const;

    // How long the next statements wait for another connection's lock before they fail
    // with SQLITE_BUSY; openDb() sets BUSY_TIMEOUT_MS.
    void setBusyTimeout(int milliseconds);

private:
    void close();
    void exec(const char* sql);

    sqlite3* _db;
};

#endif
