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

    enum Parameters { SAME_PARAMETERS, OWN_PARAMETERS };

    // A new version of the application, numbered to keep its version text unique, with
    // the parameter sets a deployment typically carries: the same for every version, or
    // with values of the version's own (a release note, its document root).
    YDApplicationVersion sampleVersion(int number, Parameters parameters = SAME_PARAMETERS) const;
    // Stores count sample versions in one transaction; false when one fails.
    bool addVersions(int count, Parameters parameters = SAME_PARAMETERS);

private:
    QTemporaryDir _dir; // first: the database file lies in it
    YDDatabase _db;
    int _applicationId;
};

#endif
