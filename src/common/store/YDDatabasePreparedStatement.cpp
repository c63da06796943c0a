/*
 * Wraps one SQLite statement, which is prepared at construction, then bound, stepped, read and
 * reset, and finalised at destruction. A null handle left by a failed prepare turns each call into
 * a no-op or an empty read. hasRow() reads the connection's last result code.
 */
#include "YDDatabasePreparedStatement.h"

#include <sqlite3.h>

YDDatabasePreparedStatement::YDDatabasePreparedStatement(const char* sql, sqlite3* db)
    : _statement(nullptr), _db(db)
{
    // sqlite3_prepare leaves the handle null when preparing fails.
    sqlite3_prepare(_db, sql, -1, &_statement, nullptr);
}

YDDatabasePreparedStatement::~YDDatabasePreparedStatement()
{
    if (_statement)
        sqlite3_finalize(_statement);
}

void YDDatabasePreparedStatement::bindValue(const QString& v, int col)
{
    if (!_statement)
        return;
    // Characters outside Latin-1 become "?". SQLITE_TRANSIENT makes SQLite copy the bytes, because
    // this local array is freed on return.
    const QByteArray bytes = v.toLatin1();
    sqlite3_bind_text(_statement, col, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

void YDDatabasePreparedStatement::bindValue(int v, int col)
{
    if (_statement)
        sqlite3_bind_int(_statement, col, v);
}

void YDDatabasePreparedStatement::bindValue(qint64 v, int col)
{
    if (_statement)
        sqlite3_bind_int64(_statement, col, v);
}

void YDDatabasePreparedStatement::bindBytes(const QByteArray& v, int col)
{
    if (_statement)
        sqlite3_bind_blob(_statement, col, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

bool YDDatabasePreparedStatement::step()
{
    if (!_statement)
        return false;
    const int result = sqlite3_step(_statement);
    return result == SQLITE_ROW || result == SQLITE_DONE;
}

bool YDDatabasePreparedStatement::hasRow() const
{
    // Reads the connection's last result code, not the statement's, so any call on the same
    // connection after step() changes the answer.
    return _statement && sqlite3_errcode(_db) == SQLITE_ROW;
}

int YDDatabasePreparedStatement::getInt(int col) const
{
    return _statement ? sqlite3_column_int(_statement, col) : 0;
}

qint64 YDDatabasePreparedStatement::getInt64(int col) const
{
    return _statement ? sqlite3_column_int64(_statement, col) : 0;
}

QString YDDatabasePreparedStatement::getString(int col) const
{
    // A NULL column gives a null view and so a null QString, while '' gives an empty, non-null
    // one.
    return QString(getLatin1(col));
}

QByteArray YDDatabasePreparedStatement::getBytes(int col) const
{
    if (!_statement)
        return QByteArray();
    const char* bytes = static_cast<const char*>(sqlite3_column_blob(_statement, col));
    // The blob pointer is fetched before its size, the order SQLite asks for. A zero-length blob
    // comes back as a null pointer and reads as empty.
    return QByteArray(bytes, bytes ? sqlite3_column_bytes(_statement, col) : 0);
}

QLatin1StringView YDDatabasePreparedStatement::getLatin1(int col) const
{
    if (!_statement)
        return QLatin1StringView();
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(_statement, col));
    if (!text)
        return QLatin1StringView();
    return QLatin1StringView(text, sqlite3_column_bytes(_statement, col));
}

void YDDatabasePreparedStatement::reset()
{
    if (!_statement)
        return;
    sqlite3_reset(_statement);
    // sqlite3_reset keeps bindings, so they are cleared separately.
    sqlite3_clear_bindings(_statement);
}
