/*
 * Gives each test its own database file in a temporary directory. The constructor opens the
 * store's YDDatabase on that file. Each call to rows or exec opens a separate SQLite connection on
 * the same path and closes it again before returning.
 */
#include "StoreFile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// A plain connection that closes itself.
class Connection
{
public:
    explicit Connection(const QByteArray& path) { sqlite3_open(path.constData(), &_db); }
    ~Connection() { sqlite3_close(_db); }
    sqlite3* handle() const { return _db; }

private:
    sqlite3* _db = nullptr;
};

// Callback for sqlite3_exec, called once per result row; rows is the QStringList handed to
// sqlite3_exec, and returning 0 lets the query run on to its end.
int appendRow(void* rows, int columns, char** values, char**)
{
    QStringList row;
    for (int i = 0; i < columns; ++i)
        row << (values[i] ? QString::fromLatin1(values[i]) : QStringLiteral("NULL"));
    static_cast<QStringList*>(rows)->append(row.join('|'));
    return 0;
}

} // namespace

StoreFile::StoreFile(Schema schema)
{
    EXPECT_TRUE(db.openDb(path().constData()));
    if (schema == WithSchema) {
        EXPECT_TRUE(db.createSchema()) << db.errorString();
    }
}

QByteArray StoreFile::path() const
{
    return _dir.filePath("store.db").toLocal8Bit();
}

QStringList StoreFile::rows(const char* sql) const
{
    Connection connection(path());
    QStringList result;
    char* message = nullptr;
    if (sqlite3_exec(connection.handle(), sql, appendRow, &result, &message) != SQLITE_OK)
        ADD_FAILURE() << sql << ": " << message;
    sqlite3_free(message);
    return result;
}

bool StoreFile::exec(const char* sql) const
{
    Connection connection(path());
    return sqlite3_exec(connection.handle(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}
