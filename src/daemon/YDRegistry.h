#ifndef YDREGISTRY_H
#define YDREGISTRY_H

#include "YDApplication.h"
#include "YDDatabase.h"
#include "YDPackageScripts.h"

#include <QList>
#include <chrono>
#include <QString>
#include <QStringList>
#include <functional>

// The daemon's registry of deployed applications and their versions: the application
// store in one SQLite file, plus the daemon's own tables: the activations, from which a
// rollback learns which version was active before, the journal of file changes that a
// committed command still owes (see YDDeploymentService), the package scripts of each
// version and whether its run-once script has run. The file is in WAL mode, so
// that reads never wait for a change. Failures throw YDDaemonError with
// YD_ERROR_SERVER_ERR and SQLite's reason, or YD_ERROR_TIMEOUT when another writer held
// the registry for too long.
class YDRegistry
{
public:
    // One activation: the row that records it and the version it made active.
    struct Activation
    {
        int id;
        int versionId;
    };

    // A file change that belongs to a committed command: "install" moves the staged files
    // of a version into place, "erase" deletes an application's files.
    struct JournalEntry
    {
        int id = -1;
        QString action;
        QString baseUrl;
        QString version;
        // The staging directory's name in the install directory ("install" only).
        QString staging;
    };

    // Changes made while a transaction lives are undone unless commit() is called.
    class Transaction
    {
    public:
        // Waits for another connection's change no longer than until the deadline
        // (and never longer than the registry's usual wait); a wait that ends at the
        // deadline throws YD_ERROR_TIMEOUT.
        explicit Transaction(YDRegistry& registry,
                             std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        YDRegistry& _registry;
        bool _done;
    };

    // Opens the file, creating it and its tables when missing; the file is made private.
    // One object is one connection, for one thread at a time; each thread that works on
    // the registry opens its own.
    void open(const QString& path);
    QString path() const { return _path; }
    // Every Transaction::commit() runs its commit through the hook, which calls it once, so
    // that what is derived from the registry changes in the same critical section.
    typedef std::function<void(const std::function<void()>& commit)> CommitHook;
    void setCommitHook(CommitHook hook) { _commitHook = std::move(hook); }

    // Every application with its versions, by base URL, from one snapshot and a fixed
    // number of queries.
    QList<YDApplication> applications();
    // The getProducts answer (YDProductsJson) from one snapshot and two queries.
    QByteArray productsJson();
    QStringList baseUrls();
    // The application with its versions (newest change first); id -1 when there is none.
    YDApplication application(const QString& baseUrl);

    void addApplication(YDApplication& application);
    // Inserts the version or updates the stored one with the same version text; the
    // record takes the id and the time of its row.
    void storeVersion(YDApplicationVersion& version);
    void updateVersion(YDApplicationVersion& version);
    // The version's row, the activations that made it active, its scripts and its run-once
    // record.
    void removeVersion(const YDApplicationVersion& version);
    // The application's rows, its versions' rows and its activations.
    void removeApplication(const YDApplication& application);

    void recordActivation(const YDApplicationVersion& version);
    // Newest first.
    QList<Activation> activations(int applicationId);
    void forgetActivationsAfter(int applicationId, int activationId);

    // The files of the version's scripts/ directory, replacing those stored before.
    void storeScripts(int versionId, const YDPackageScripts::Files& files);
    YDPackageScripts::Files scripts(int versionId);
    // Whether the version's run-once script has succeeded. Staging the version again
    // forgets it (forgetRunOnce), and so does removing the application.
    bool runOnceDone(int versionId);
    void markRunOnceDone(int versionId);
    void forgetRunOnce(int versionId);

    // Inside the transaction of the command that owes the change; sets the entry's id.
    void addJournalEntry(JournalEntry& entry);
    void removeJournalEntry(int id);
    // Oldest first.
    QList<JournalEntry> journal();

private:
    static void makePrivate(const QString& path);
    [[noreturn]] void fail(const QString& what);
    // Prepares, binds the integers in order and runs a statement that returns no rows.
    void run(const char* sql, const QList<int>& values, const QString& what);
    void requireAllRows(const QString& what);
    // After the record classes' queries, which say nothing of a failure: fails when the
    // last statement ended with an error, so that a damaged registry never reads as empty.
    void requireNoError(const QString& what);
    template <typename Result, typename Read>
    Result snapshot(Read read);

    YDDatabase _db;
    QString _path;
    bool _inTransaction = false;
    CommitHook _commitHook;
};

#endif
