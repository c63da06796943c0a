/*
 * Writes a backup of the registry in steps. It refuses a source file that is missing or empty, and
 * reserves a uniquely named file beside the target. SQLite's online backup then copies every page
 * into that file, and the copy gets quick_check and leaves WAL mode. Last, the file is synced,
 * renamed over the target, and the directory is synced. Connection owns one sqlite3 handle, closes
 * it in its destructor and turns SQLite failures into YException texts; on any failure the
 * temporary file is unlinked and the exception passes on.
 */
#include "YDRegistryBackup.h"

#include "YException.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// How long a copy waits for a lock that SQLite holds for a moment (WAL recovery).
const int BUSY_TIMEOUT_MS = 5000;

class Connection
{
public:
    Connection(const QString& path, int flags, const QString& what)
    {
        // NOMUTEX drops SQLite's own locking, so each Connection must stay on one thread.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &_db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            fail("Unable to open " + what);
        // Without a busy timeout a momentary lock would fail the copy at once instead of waiting
        // up to five seconds.
        sqlite3_busy_timeout(_db, BUSY_TIMEOUT_MS);
    }
    ~Connection() { sqlite3_close_v2(_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return _db; }

    [[noreturn]] void fail(const QString& what) const
    {
        throw YException(QString("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(_db))));
    }

    // The first column of the one-row answer.
    QString single(const char* sql, const QString& what) const
    {
        sqlite3_stmt* statement = nullptr;
        // A failed prepare throws; a step that yields no row leaves the value empty, which the
        // caller's comparison with "ok" treats as a failed check.
        if (sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            fail(what);
        QString value;
        if (sqlite3_step(statement) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3* _db = nullptr;
};

void copy(const Connection& source, const Connection& target)
{
    // Copies the source's main database over the target's main database.
    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!backup)
        target.fail("Unable to start the copy");
    // All pages in one step: one read transaction, so one snapshot.
    const int result = sqlite3_backup_step(backup, -1);
    // Finish runs before the result is checked so the backup handle is freed on the failing path
    // too.
    sqlite3_backup_finish(backup);
    if (result != SQLITE_DONE)
        target.fail("Unable to copy the registry");
}

void syncFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        // errno is saved before close, which could overwrite it.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        throw YException(QString("Unable to write %1. %2").arg(QFile::decodeName(path), strerror(error)));
    }
    ::close(fd);
}

} // namespace

void YDRegistryBackup::write(const QString& registryPath, const QString& target)
{
    // QFileInfo reports size 0 both for an empty file and for one that does not exist, so both are
    // refused here.
    if (QFileInfo(registryPath).size() == 0)
        throw YException(QString("There is no registry at %1 to back up").arg(registryPath));
    // For target /var/b/reg.db this gives /var/b/reg.db.partial-XXXXXX with the Xs replaced; being
    // in the same directory, the later rename stays within one filesystem.
    QByteArray partial = QFile::encodeName(target) + ".partial-XXXXXX";
    const int fd = ::mkstemp(partial.data());
    if (fd < 0)
        throw YException(QString("Unable to create a file next to %1. %2").arg(target, strerror(errno)));
    ::close(fd);
    try {
        {
            // The inner scope closes both connections before the file is synced and renamed, so
            // every page is written out first.
            const Connection source(registryPath, SQLITE_OPEN_READONLY, "the registry " + registryPath);
            const Connection copyOf(QFile::decodeName(partial), SQLITE_OPEN_READWRITE, "the copy " + target);
            copy(source, copyOf);
            const QString check = copyOf.single("PRAGMA quick_check", "Unable to check the copy");
            if (check != "ok")
                throw YException(QString("The registry %1 is damaged (%2); it was not copied").arg(registryPath, check));
            // A copy stands alone: no write-ahead log beside it.
            copyOf.single("PRAGMA journal_mode=DELETE", "Unable to finish the copy");
        }
        // Syncing before the rename keeps a crash from leaving the target name on a file whose
        // data never reached the disk.
        syncFile(partial);
        if (::rename(partial.constData(), QFile::encodeName(target).constData()) != 0)
            throw YException(QString("Unable to write %1. %2").arg(target, strerror(errno)));
        // The directory sync makes the rename itself durable.
        syncFile(QFile::encodeName(QFileInfo(target).absolutePath()));
    } catch (...) {
        ::unlink(partial.constData());
        // The partial file has been unlinked; the original exception continues to the caller
        // unchanged.
        throw;
    }
}
