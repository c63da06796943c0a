#ifndef STOREFILE_H
#define STOREFILE_H

#include "YDDatabase.h"

#include <QStringList>
#include <QTemporaryDir>

// A store in a database file of its own in a fresh directory, opened with the schema
// created, plus a second, plain SQLite connection to look at and adjust the rows.
class StoreFile
{
public:
    enum Schema { WithSchema, WithoutSchema };
    explicit StoreFile(Schema schema = WithSchema);

    QByteArray path() const;
    // Every row of the query, its columns joined by "|"; SQL NULL reads as "NULL".
    QStringList rows(const char* sql) const;
    // Runs sql on the second connection; false when SQLite reports an error.
    bool exec(const char* sql) const;

    YDDatabase db;

private:
    QTemporaryDir _dir;
};

#endif
