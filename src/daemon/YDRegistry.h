#ifndef YDREGISTRY_H
#define YDREGISTRY_H

#include "YDApplication.h"
#include "YDDatabase.h"

#include <QList>
#include <QString>
#include <QStringList>

// The daemon's registry of deployed applications and their versions: the application
// store in one SQLite file, plus the daemon's own table of activations, from which a
// rollback learns which version was active before. Failures throw YDDaemonError with
// YD_ERROR_SERVER_ERR and SQLite's reason.
class YDRegistry
{
public:
    // One activation: the row that records it and the version it made active.
    struct Activation
    {
        int id;
        int versionId;
    };

    // Changes made while a transaction lives are undone unless commit() is called.
    class Transaction
    {
    public:
        explicit Transaction(YDRegistry& registry);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        YDRegistry& _registry;
        bool _done;
    };

    // Opens the file, creating it and its tables when missing.
    void open(const QString& path);

    // Every application with its versions, by base URL.
    QList<YDApplication> applications();
    QStringList baseUrls();
    // The application with its versions (newest change first); id -1 when there is none.
    YDApplication application(const QString& baseUrl);

    void addApplication(YDApplication& application);
    // Inserts the version or updates the stored one with the same version text.
    void storeVersion(YDApplicationVersion& version);
    void updateVersion(YDApplicationVersion& version);
    // The application's rows, its versions' rows and its activations.
    void removeApplication(const YDApplication& application);

    void recordActivation(const YDApplicationVersion& version);
    // Newest first.
    QList<Activation> activations(int applicationId);
    void forgetActivationsAfter(int applicationId, int activationId);

private:
    [[noreturn]] void fail(const QString& what);
    // Prepares, binds the integers in order and runs a statement that returns no rows.
    void run(const char* sql, const QList<int>& values, const QString& what);

    YDDatabase _db;
};

#endif
