/*
 * Keeps the daemon's SQLite registry through YDDatabase. It opens the file with a private mode and
 * in WAL mode, and adds the daemon's own tables to the stored schema. Every failure is thrown as
 * YDDaemonError through fail(), with YD_ERROR_TIMEOUT when SQLite reports busy. Changes run inside
 * a Transaction, which begins immediate and is rolled back unless committed. Reads that need
 * several queries go through snapshot(), which opens its own read transaction only when no
 * Transaction is open. The daemon tables key on version and application ids, and removing a
 * version or an application deletes its activations, stored scripts and run-once mark as well.
 */
#include "YDRegistry.h"

#include "YDDaemonError.h"
#include "YDProductsJson.h"

#include <QFile>
#include <algorithm>
#include <sqlite3.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The autoincrement id orders activations: activations() reads them newest first, and
// forgetActivationsAfter cuts by it.
const char* const ACTIVATIONS_SCHEMA =
    "CREATE TABLE IF NOT EXISTS DAEMON_ACTIVATIONS (id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " application_id INTEGER NOT NULL, version_id INTEGER NOT NULL)";

// One row per file change; addJournalEntry returns its id, and removeJournalEntry deletes the row
// once the change is finished.
const char* const JOURNAL_SCHEMA =
    "CREATE TABLE IF NOT EXISTS DAEMON_JOURNAL (id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " action TEXT NOT NULL, base_url TEXT NOT NULL, version TEXT, staging TEXT)";

// Added after the first releases: created when missing, so that older registry files gain
// them when they are opened.
const char* const SCRIPTS_SCHEMA =
    "CREATE TABLE IF NOT EXISTS DAEMON_SCRIPTS (version_id INTEGER NOT NULL, path BLOB NOT NULL,"
    " mode INTEGER NOT NULL, contents BLOB NOT NULL)";

// version_id is the key, so a version holds at most one mark.
const char* const RUN_ONCE_SCHEMA =
    "CREATE TABLE IF NOT EXISTS DAEMON_RUN_ONCE (version_id INTEGER PRIMARY KEY, done_at INTEGER NOT NULL)";

} // namespace

void YDRegistry::fail(const QString& what)
{
    // Another writer held the registry for longer than SQLite waits.
    const YD_ERROR_CODE code = (_db.error() & 0xff) == SQLITE_BUSY ? YD_ERROR_TIMEOUT : YD_ERROR_SERVER_ERR;
    throw YDDaemonError(code, QString("The registry is unable to %1. %2").arg(what, QString::fromUtf8(_db.errorString())));
}

void YDRegistry::run(const char* sql, const QList<int>& values, const QString& what)
{
    YDDatabasePreparedStatementPtr statement(_db.prepare(sql));
    if (_db.error() != 0)
        fail(what);
    // Values are bound in order from parameter 1 and are integers only. A statement that yields no
    // row still succeeds; only a failed step fails.
    for (int i = 0; i < values.size(); ++i)
        statement->bindValue(values[i], i + 1);
    if (!statement->step())
        fail(what);
}

// The registry holds deployment parameters, passwords among them: its file and SQLite's
// companion files (which take the file's mode) are readable by the daemon's user alone.
void YDRegistry::makePrivate(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    // O_NOFOLLOW refuses a symbolic link at the path. O_CREAT makes an absent file empty with mode
    // 0600, which SQLite then opens as a new database. The open mode only applies on creation, so
    // fchmod also narrows an existing file with a wider mode. errno is saved before close can
    // change it.
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        throw YDDaemonError(YD_ERROR_SERVER_ERR, QString("Unable to make the registry %1 private. %2")
                                                     .arg(path, QString::fromLocal8Bit(strerror(error))));
    }
    ::close(fd);
    // Companion files may not exist yet, so a failure here is not checked.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        ::chmod((file + suffix).constData(), 0600);
}

void YDRegistry::open(const QString& path)
{
    // Done before openDb, so the file already exists with mode 0600 when SQLite opens it.
    makePrivate(path);
    _path = path;
    if (!_db.openDb(QFile::encodeName(path).constData()))
        fail("open " + path);
    // Readers see the last commit and never wait for a writer, nor a writer for them.
    run("PRAGMA journal_mode=WAL", {}, "open " + path);
    // The stored schema comes first, then the daemon's own tables. IF NOT EXISTS makes every later
    // open of the same file harmless.
    if (!_db.createSchema())
        fail("open " + path);
    run(ACTIVATIONS_SCHEMA, {}, "open " + path);
    run(JOURNAL_SCHEMA, {}, "open " + path);
    run(SCRIPTS_SCHEMA, {}, "open " + path);
    run(RUN_ONCE_SCHEMA, {}, "open " + path);
}

// Immediate: the write lock is taken at the start, so two writers never both read first
// and then find that one of them has to give up.
YDRegistry::Transaction::Transaction(YDRegistry& registry, std::chrono::steady_clock::time_point deadline)
    : _registry(registry), _done(false)
{
    using namespace std::chrono;
    // The wait for the write lock is cut to the time left before the deadline, capped at the usual
    // busy timeout. With 1.5 s left and a larger default, it waits 1500 ms. With the deadline
    // already past it waits 0 ms, so a held lock fails at once as busy, which fail() turns into
    // YD_ERROR_TIMEOUT.
    const auto left = deadline - steady_clock::now();
    const milliseconds wait = left >= milliseconds(YDDatabase::BUSY_TIMEOUT_MS)
        ? milliseconds(YDDatabase::BUSY_TIMEOUT_MS)
        : std::max(milliseconds(0), duration_cast<milliseconds>(left));
    _registry._db.setBusyTimeout(int(wait.count()));
    try {
        _registry.run("BEGIN IMMEDIATE", {}, "begin a change");
    } catch (...) {
        // The usual timeout is restored on both paths, so later statements wait the full time
        // again.
        _registry._db.setBusyTimeout(YDDatabase::BUSY_TIMEOUT_MS);
        throw;
    }
    _registry._db.setBusyTimeout(YDDatabase::BUSY_TIMEOUT_MS);
    // Set only after BEGIN succeeded, so snapshot() reads inside this change instead of starting a
    // second transaction.
    _registry._inTransaction = true;
}

YDRegistry::Transaction::~Transaction()
{
    // _done is still false when commitNow threw, so a failed commit is rolled back too.
    if (!_done)
        _registry._db.rollback();
    _registry._inTransaction = false;
}

void YDRegistry::Transaction::commit()
{
    const auto commitNow = [this] {
        _registry._db.commit();
        if (_registry._db.error() != 0)
            _registry.fail("commit a change");
    };
    // A commit hook is given the commit to run, so it can do its own work around it.
    if (_registry._commitHook)
        _registry._commitHook(commitNow);
    else
        commitNow();
    _done = true;
}

// Several queries that have to see one state of the registry: outside a change they read
// one snapshot, which no commit changes meanwhile.
template <typename Result, typename Read>
Result YDRegistry::snapshot(Read read)
{
    // Inside a Transaction the reads already see one state, and SQLite refuses a nested BEGIN.
    if (_inTransaction)
        return read();
    run("BEGIN", {}, "begin reading");
    try {
        Result result = read();
        _db.commit();
        return result;
    } catch (...) {
        // The read transaction is ended before the exception goes on, so the connection is not
        // left inside it.
        _db.rollback();
        throw;
    }
}

QList<YDApplication> YDRegistry::applications()
{
    // Two queries in all: one reads the applications and one reads every version, and the versions
    // are then grouped by application id. Versions whose application id matches no application are
    // never used.
    return snapshot<QList<YDApplication>>([this] {
        const QMap<QString, YDApplication> applications = YDApplication::getApplicationsList(_db);
        requireNoError("read the applications");
        // All versions in one query, whatever the number of applications.
        QMap<int, QList<YDApplicationVersion>> versionsOf;
        const QList<YDApplicationVersion> allVersions = YDApplicationVersion::getApplicationVersionsList(_db);
        requireNoError("read the versions");
        for (const YDApplicationVersion& version : allVersions)
            versionsOf[version.getApplicationId()].append(version);
        QList<YDApplication> result;
        for (YDApplication application : applications) {
            QList<YDApplicationVersion>& versions = versionsOf[application.getPersistencyId()];
            for (YDApplicationVersion& version : versions) {
                // Each version record takes its application's name and base URL.
                version.setName(application.getName());
                version.setBaseUrl(application.getBaseUrl());
            }
            // Newest change first, as for a single application.
            std::stable_sort(versions.begin(), versions.end(), [](const auto& a, const auto& b) {
                return a.getLastUpdated() > b.getLastUpdated();
            });
            application.setApplicationVersions(versions);
            result.append(application);
        }
        return result;
    });
}

QByteArray YDRegistry::productsJson()
{
    return snapshot<QByteArray>([this] {
        YDProductsJson products;
        YDDatabasePreparedStatementPtr applications(
            _db.prepare("SELECT id, name, base_url FROM APPLICATIONS ORDER BY base_url, id"));
        // The loop stops at the first step without a row, whether the query ended or failed;
        // requireAllRows then tells the two apart.
        while (applications->step() && applications->hasRow())
            products.addApplication(applications->getInt(0), applications->getLatin1(1), applications->getLatin1(2));
        requireAllRows("read the applications");
        YDDatabasePreparedStatementPtr versions(
            _db.prepare("SELECT application_id, version, status, last_updated, user_params, yd_params"
                        " FROM APPLICATION_VERSION ORDER BY id"));
        while (versions->step() && versions->hasRow()) {
            products.addVersion(versions->getInt(0), versions->getLatin1(1), versions->getInt(2),
                                versions->getInt64(3), versions->getLatin1(4), versions->getLatin1(5));
        }
        requireAllRows("read the versions");
        return products.finish();
    });
}

// After stepping through a query's rows: fails unless the last step ended the query.
void YDRegistry::requireAllRows(const QString& what)
{
    // This wants exactly SQLITE_DONE, with no masking, unlike requireNoError.
    if (_db.error() != SQLITE_DONE)
        fail(what);
}

void YDRegistry::requireNoError(const QString& what)
{
    // Only the primary code is compared, so OK, ROW and DONE pass whatever their extended bits.
    const int code = _db.error() & 0xff;
    if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE)
        fail(what);
}

QStringList YDRegistry::baseUrls()
{
    // One query needs no snapshot; the QMap's keys come back sorted.
    const QStringList baseUrls = YDApplication::getApplicationsList(_db).keys();
    requireNoError("read the applications");
    return baseUrls;
}

YDApplication YDRegistry::application(const QString& baseUrl)
{
    return snapshot<YDApplication>([&] {
        YDApplication application = YDApplication::getByBaseURL(_db, baseUrl);
        requireNoError("read the application " + baseUrl);
        // A persistency id of -1 means no application has that base URL, so no versions are read.
        if (application.getPersistencyId() != -1) {
            application.setApplicationVersions(application.getApplicationVersions(_db));
            requireNoError("read the versions of " + baseUrl);
        }
        return application;
    });
}

void YDRegistry::addApplication(YDApplication& application)
{
    if (!application.store(_db))
        fail("add the application " + application.getBaseUrl());
}

void YDRegistry::storeVersion(YDApplicationVersion& version)
{
    if (!version.store(_db))
        fail("store the version " + version.getVersion());
    // The row's time is the store's own; the record takes it, so that what the command
    // answers is what it wrote.
    YDDatabasePreparedStatementPtr stored(_db.prepare("SELECT last_updated FROM APPLICATION_VERSION WHERE id=?"));
    if (_db.error() != 0)
        fail("read back the time of the version " + version.getVersion());
    stored->bindValue(version.getId(), 1);
    if (!stored->step() || !stored->hasRow())
        fail("read back the time of the version " + version.getVersion());
    // The record's time is replaced with what SQLite stored, so the command's answer matches the
    // row.
    version.setLastUpdated(time_t(stored->getInt64(0)));
}

void YDRegistry::updateVersion(YDApplicationVersion& version)
{
    if (!version.update(_db))
        fail("update the version " + version.getVersion());
}

void YDRegistry::removeVersion(const YDApplicationVersion& version)
{
    // erase is called on a copy, leaving the caller's record as it was.
    YDApplicationVersion record = version;
    if (!record.erase(_db))
        fail("remove the version " + version.getVersion());
    run("DELETE FROM DAEMON_ACTIVATIONS WHERE version_id=?", {version.getId()},
        "forget the activations of " + version.getVersion());
    // An empty list makes storeScripts only delete the version's rows.
    storeScripts(version.getId(), {});
    forgetRunOnce(version.getId());
}

void YDRegistry::removeApplication(const YDApplication& application)
{
    // Only the versions loaded into the application record are erased.
    for (YDApplicationVersion version : application.getApplicationVersions()) {
        if (!version.erase(_db))
            fail("remove the version " + version.getVersion());
    }
    YDApplication record = application;
    if (!record.erase(_db))
        fail("remove the application " + application.getBaseUrl());
    run("DELETE FROM DAEMON_ACTIVATIONS WHERE application_id=?", {application.getPersistencyId()},
        "forget the activations of " + application.getBaseUrl());
    for (const YDApplicationVersion& version : application.getApplicationVersions()) {
        storeScripts(version.getId(), {}); // none left
        forgetRunOnce(version.getId());
    }
}

void YDRegistry::recordActivation(const YDApplicationVersion& version)
{
    // NULL takes the next autoincrement id, which gives the activation its place in order.
    run("INSERT INTO DAEMON_ACTIVATIONS VALUES (NULL, ?, ?)", {version.getApplicationId(), version.getId()},
        "record the activation of " + version.getVersion());
}

QList<YDRegistry::Activation> YDRegistry::activations(int applicationId)
{
    const QString what = "read the activations";
    YDDatabasePreparedStatementPtr query(
        _db.prepare("SELECT id, version_id FROM DAEMON_ACTIVATIONS WHERE application_id=? ORDER BY id DESC"));
    if (_db.error() != 0)
        fail(what);
    query->bindValue(applicationId, 1);
    QList<Activation> result;
    for (;;) {
        // A failed step throws; a step without a row ends the list.
        if (!query->step())
            fail(what);
        if (!query->hasRow())
            return result;
        result.append({query->getInt(0), query->getInt(1)});
    }
}

void YDRegistry::forgetActivationsAfter(int applicationId, int activationId)
{
    // For example, with activation id 12 given, rows 13 and later of that application are deleted,
    // and earlier ones stay.
    run("DELETE FROM DAEMON_ACTIVATIONS WHERE application_id=? AND id>?", {applicationId, activationId},
        "forget activations");
}

void YDRegistry::storeScripts(int versionId, const YDPackageScripts::Files& files)
{
    const QString what = "store the scripts of a version";
    // Storing replaces the whole set: all old rows of the version go before the new ones are
    // inserted.
    run("DELETE FROM DAEMON_SCRIPTS WHERE version_id=?", {versionId}, what);
    YDDatabasePreparedStatementPtr statement(_db.prepare("INSERT INTO DAEMON_SCRIPTS VALUES (?, ?, ?, ?)"));
    if (_db.error() != 0)
        fail(what);
    for (const YDPackageScripts::File& file : files) {
        // The statement is reset before each row, so it can be bound and stepped again.
        statement->reset();
        statement->bindValue(versionId, 1);
        // The path is stored as UTF-8 bytes and read back with fromUtf8.
        statement->bindBytes(file.path.toUtf8(), 2);
        statement->bindValue(file.mode, 3);
        statement->bindBytes(file.contents, 4);
        if (!statement->step())
            fail(what);
    }
}

YDPackageScripts::Files YDRegistry::scripts(int versionId)
{
    const QString what = "read the scripts of a version";
    YDDatabasePreparedStatementPtr query(
        _db.prepare("SELECT path, mode, contents FROM DAEMON_SCRIPTS WHERE version_id=? ORDER BY rowid"));
    if (_db.error() != 0)
        fail(what);
    query->bindValue(versionId, 1);
    YDPackageScripts::Files files;
    for (;;) {
        if (!query->step())
            fail(what);
        if (!query->hasRow())
            return files;
        files.append({QString::fromUtf8(query->getBytes(0)), query->getInt(1), query->getBytes(2)});
    }
}

bool YDRegistry::runOnceDone(int versionId)
{
    YDDatabasePreparedStatementPtr query(_db.prepare("SELECT 1 FROM DAEMON_RUN_ONCE WHERE version_id=?"));
    if (_db.error() != 0)
        fail("read whether a run-once script ran");
    query->bindValue(versionId, 1);
    if (!query->step())
        fail("read whether a run-once script ran");
    return query->hasRow();
}

void YDRegistry::markRunOnceDone(int versionId)
{
    YDDatabasePreparedStatementPtr statement(
        _db.prepare("INSERT OR REPLACE INTO DAEMON_RUN_ONCE VALUES (?, strftime('%s','now'))"));
    if (_db.error() != 0)
        fail("record that a run-once script ran");
    statement->bindValue(versionId, 1);
    if (!statement->step())
        fail("record that a run-once script ran");
}

void YDRegistry::forgetRunOnce(int versionId)
{
    run("DELETE FROM DAEMON_RUN_ONCE WHERE version_id=?", {versionId}, "forget that a run-once script ran");
}

void YDRegistry::addJournalEntry(JournalEntry& entry)
{
    const QString what = "record the file change " + entry.action + " of " + entry.baseUrl;
    YDDatabasePreparedStatementPtr statement(_db.prepare("INSERT INTO DAEMON_JOURNAL VALUES (NULL, ?, ?, ?, ?)"));
    if (_db.error() != 0)
        fail(what);
    statement->bindValue(entry.action, 1);
    statement->bindValue(entry.baseUrl, 2);
    statement->bindValue(entry.version, 3);
    statement->bindValue(entry.staging, 4);
    if (!statement->step())
        fail(what);
    // The new row's autoincrement id, which removeJournalEntry later needs to delete the entry.
    entry.id = _db.lastRowId();
}

void YDRegistry::removeJournalEntry(int id)
{
    run("DELETE FROM DAEMON_JOURNAL WHERE id=?", {id}, "forget a finished file change");
}

QList<YDRegistry::JournalEntry> YDRegistry::journal()
{
    const QString what = "read the journal";
    YDDatabasePreparedStatementPtr query(
        _db.prepare("SELECT id, action, base_url, version, staging FROM DAEMON_JOURNAL ORDER BY id"));
    if (_db.error() != 0)
        fail(what);
    QList<JournalEntry> result;
    for (;;) {
        if (!query->step())
            fail(what);
        if (!query->hasRow())
            return result;
        JournalEntry entry;
        entry.id = query->getInt(0);
        entry.action = query->getString(1);
        entry.baseUrl = query->getString(2);
        entry.version = query->getString(3);
        entry.staging = query->getString(4);
        result.append(entry);
    }
}
