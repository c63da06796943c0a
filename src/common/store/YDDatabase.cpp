#include "YDDatabase.h"

#include <sqlite3.h>

namespace {

const char* const SCHEMA[] = {
    // Each statement is one literal over several lines; the parentheses say so to clang.
    ("create table if not exists APPLICATION_VERSION (    id INTEGER NOT NULL  UNIQUE  PRIMARY KEY AUTOINCREMENT,"
     "    version text,    application_id INTEGER NOT NULL,    status INTEGER NOT NULL,"
     "    LAST_UPDATED INTEGER NOT NULL,    INSTALLED_PATH TEXT,    USER_PARAMS TEXT,    YD_PARAMS TEXT)"),
    ("create table if not exists APPLICATIONS (    id INTEGER NOT NULL  UNIQUE  PRIMARY KEY AUTOINCREMENT,"
     "    name text,    base_url text)"),
    "CREATE INDEX IF NOT EXISTS STATUS_IDX on APPLICATION_VERSION(status)",
    "CREATE INDEX IF NOT EXISTS BASE_URL_IDX on APPLICATIONS(base_url)",
    "CREATE INDEX IF NOT EXISTS APP_VERSION_UNIQ_IDX on APPLICATION_VERSION(version,application_id)",
};

} // namespace

YDDatabase::YDDatabase()
    : _db(nullptr)
{
}

YDDatabase::~YDDatabase()
{
    close();
}

void YDDatabase::close()
{
    // A statement still alive keeps the connection until it is finalised.
    sqlite3_close_v2(_db);
    _db = nullptr;
}

bool YDDatabase::openDb(const char* dbpath)
{
    close();
    if (!dbpath)
        return false;
    // A failed open still yields a handle that carries the error message. The connection
    // takes no lock of its own around each call: it serves one thread at a time.
    const int result = sqlite3_open_v2(dbpath, &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                       nullptr);
    if (result != SQLITE_OK)
        return false;
    setBusyTimeout(BUSY_TIMEOUT_MS);
    return true;
}

void YDDatabase::setBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(_db, milliseconds);
}

YDDatabasePreparedStatement* YDDatabase::prepare(const char* sql)
{
    return new YDDatabasePreparedStatement(sql, _db);
}

int YDDatabase::error() const
{
    return _db ? sqlite3_errcode(_db) : SQLITE_MISUSE;
}

const char* YDDatabase::errorString() const
{
    return _db ? sqlite3_errmsg(_db) : "no database open";
}

bool YDDatabase::createSchema()
{
    for (const char* statement : SCHEMA) {
        if (sqlite3_exec(_db, statement, nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
    }
    return true;
}

void YDDatabase::exec(const char* sql)
{
    sqlite3_exec(_db, sql, nullptr, nullptr, nullptr);
}

void YDDatabase::begin()
{
    exec("BEGIN TRANSACTION");
}

void YDDatabase::commit()
{
    exec("COMMIT");
}

void YDDatabase::rollback()
{
    exec("ROLLBACK");
}

int YDDatabase::lastRowId() const
{
    return _db ? int(sqlite3_last_insert_rowid(_db)) : 0;
}
