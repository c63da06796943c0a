#ifndef BENCHSTORE_H
#define BENCHSTORE_H

#include "YDApplicationVersion.h"
#include "YDDatabase.h"

#include <QByteArray>
#include <QTemporaryDir>

// A fresh application store in a database file of a private temporary directory, with
// the schema and one application, opened through YDDatabase. The directory goes with
// the object.
class BenchStore
{
public:
    BenchStore();

    bool isOk() const { return _applicationId > 0; }
    QByteArray path() const;
    YDDatabase& db() { return _db; }
    int applicationId() const { return _applicationId; }

    // A new version of the application, numbered to keep its version text unique, with
    // the parameter sets a deployment typically carries.
    YDApplicationVersion sampleVersion(int number) const;
    // Stores count sample versions in one transaction; false when one fails.
    bool addVersions(int count);

private:
    QTemporaryDir _dir; // first: the database file lies in it
    YDDatabase _db;
    int _applicationId;
};

#endif
