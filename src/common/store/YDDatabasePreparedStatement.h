#ifndef YDDATABASEPREPAREDSTATEMENT_H
#define YDDATABASEPREPAREDSTATEMENT_H

#include "YDPointer.h"

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// One prepared SQLite statement. Texts are bound and read as Latin-1 bytes: a character
// outside Latin-1 is stored as "?". A statement that failed to prepare is inert: it
// steps to false and reads nothing.
class YDDatabasePreparedStatement
{
public:
    YDDatabasePreparedStatement(const char* sql, sqlite3* db);
    virtual ~YDDatabasePreparedStatement();
    YDDatabasePreparedStatement(const YDDatabasePreparedStatement&) = delete;
    YDDatabasePreparedStatement& operator=(const YDDatabasePreparedStatement&) = delete;

    // Parameters are numbered from 1.
    void bindValue(const QString& v, int col);
    void bindValue(int v, int col);
    void bindValue(qint64 v, int col);
    // Bytes as they are, as a BLOB.
    void bindBytes(const QByteArray& v, int col);

    // True when SQLite produced a row or completed the statement.
    bool step();
    // True when the last step produced a row.
    bool hasRow() const;

    // Columns of the current row are numbered from 0. SQL NULL reads as 0 or empty.
    int getInt(int col) const;
    qint64 getInt64(int col) const;
    QString getString(int col) const;
    // The column's stored bytes without a copy; valid until the next step or reset.
    QLatin1StringView getLatin1(int col) const;
    QByteArray getBytes(int col) const;

    // Rewinds the statement and clears all bindings.
    void reset();

private:
    sqlite3_stmt* _statement;
    sqlite3* _db;
};

typedef YDPointer<YDDatabasePreparedStatement> YDDatabasePreparedStatementPtr;

#endif
