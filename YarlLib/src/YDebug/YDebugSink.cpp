#include "YDebug.h"

#include "YException.h"
#include "YSemaphore.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

YDebug::YDebugSink::YDebugSink(FILE* fstream, debug_level_t level, const QByteArray& streamName, bool ownsStream)
    : _globalDebugLevel(level), _fstream(fstream), _fd(fstream ? fileno(fstream) : -1), _ownsStream(ownsStream),
      _streamName(streamName), _linePrefix('[' + streamName + ' '), _rotatable(false), _maxSize(0),
      _rotationSem(nullptr), _isDummy(false), _ownerUid(uid_t(-1)), _ownerGid(gid_t(-1)), _failureReportedBy(0)
{
}

YDebug::YDebugSink::~YDebugSink()
{
    closeSink();
}

YDebug::YDebugSink* YDebug::YDebugSink::createDummy()
{
    YDebugSink* sink = new YDebugSink(nullptr, YERROR, QByteArray(), false);
    sink->_isDummy = true;
    return sink;
}

void YDebug::YDebugSink::closeSink()
{
    if (_fstream && _ownsStream)
        fclose(_fstream);
    _fstream = nullptr;
    _fd = -1;
    _handleToCheckSize.close();
    // Only this process's handle goes: the System V semaphore stays for the others.
    delete _rotationSem;
    _rotationSem = nullptr;
}

// A log file gets the line in one write(2): the stream was opened for appending, so the
// line lands whole at the end of the file even when other processes write to it too,
// and no stdio buffer or lock stands in between (the stream's own buffer stays unused).
// The standard streams go through stdio, in order with whatever else the program prints.
void YDebug::YDebugSink::writeLine(const char* line, qsizetype size)
{
    if (!_ownsStream) {
        fwrite(line, 1, size_t(size), _fstream);
        fflush(_fstream);
        return;
    }
    while (size > 0) {
        const ssize_t written = ::write(_fd, line, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        line += written;
        size -= written;
    }
}

// Runs after every written line. The try never waits: while another process checks or
// rotates, this writer simply goes on.
void YDebug::YDebugSink::reportFlushed()
{
    if (!_rotatable || _maxSize == 0 || !_rotationSem)
        return;
    // Nearly every line finds the file below the limit: only then is the semaphore
    // worth its two system calls. The size is checked again under it, since another
    // process may have rotated in between.
    if (getLogSize() <= _maxSize)
        return;
    try {
        if (!tryRotation())
            reportRotationFailure(_rotationError);
    } catch (const YException&) {
        // A failing lock only means no rotation this time.
    }
}

// False with _rotationError set when the rotation failed for a reason an operator must
// know; true also when another process holds the lock or a copy of that name exists.
bool YDebug::YDebugSink::tryRotation()
{
    _rotationError.clear();
    if (!_rotationSem->isOk() || !_rotationSem->tryAcquire(1)) {
        if (_rotationSem->isOk() && _rotationSem->errorCode() == EAGAIN)
            return true; // another process checks or rotates
        _rotationError = QStringLiteral("semaphore %1 (key file %2): %3")
                             .arg(QString::fromLocal8Bit(_rotationSemName),
                                  QString::fromLocal8Bit(_rotationSem->keyFilePath()), _rotationSem->errorString());
        return false;
    }
    if (getLogSize() > _maxSize)
        rotateLogFile();
    _rotationSem->release(1);
    return _rotationError.isEmpty();
}

// Once per process, so that a rotation failing at every line does not flood the log,
// yet every worker of a web server tells about its own failure.
void YDebug::YDebugSink::reportRotationFailure(const QString& reason)
{
    if (_failureReportedBy == getpid())
        return;
    _failureReportedBy = getpid();
    writeWarning(QStringLiteral("Log rotation of %1 failed (uid %2): %3")
                     .arg(QString::fromLocal8Bit(_sinkFilePath))
                     .arg(qint64(geteuid()))
                     .arg(reason));
}

// On this log and on standard error, where an operator looks when the log itself is
// the problem.
void YDebug::YDebugSink::writeWarning(const QString& text)
{
    YDebug(this, YWARNING) << text << endl;
    yDebugWarning(YDebug::STDERR) << "[" + _streamName + "]" << text << endl;
}

bool YDebug::YDebugSink::setOwner(uid_t uid, gid_t gid)
{
    _ownerUid = uid;
    _ownerGid = gid;
    if (_sinkFilePath.isEmpty())
        return true;
    // The directory belongs to the user the file is given to, who may have put a link
    // there: only the regular file this process has open is given, through its handle.
    const int err = isOpenFileAtPath(_fd) ? 0 : ELOOP;
    if (err != 0 || ::fchown(_fd, uid, gid) != 0) {
        writeWarning(QStringLiteral("Cannot give the log file %1 to uid %2 gid %3: %4")
                         .arg(QString::fromLocal8Bit(_sinkFilePath))
                         .arg(qint64(uid))
                         .arg(qint64(gid))
                         .arg(qt_error_string(err != 0 ? err : errno)));
        return false;
    }
    return handOverSemaphore();
}

// Whether the log's path still names the regular file open at fd. For root the path
// must not be a symbolic link at all: the log directory may belong to the web server's
// user, who could point a link at any file of the system.
bool YDebug::YDebugSink::isOpenFileAtPath(int fd) const
{
    struct stat opened;
    struct stat named;
    const int found = geteuid() == 0 ? ::lstat(_sinkFilePath.constData(), &named)
                                     : ::stat(_sinkFilePath.constData(), &named);
    return fd >= 0 && ::fstat(fd, &opened) == 0 && found == 0 && S_ISREG(named.st_mode)
           && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev;
}

bool YDebug::YDebugSink::handOverSemaphore()
{
    if (!_rotationSem || !hasOwner() || _rotationSem->setOwner(_ownerUid, _ownerGid))
        return true;
    writeWarning(QStringLiteral("Cannot give the rotation semaphore %1 to uid %2 gid %3: %4")
                     .arg(QString::fromLocal8Bit(_rotationSemName))
                     .arg(qint64(_ownerUid))
                     .arg(qint64(_ownerGid))
                     .arg(_rotationSem->errorString()));
    return false;
}

// Copies everything up to the current end of the file, including what other processes
// append while the copy runs. Both files are unbuffered: when the last read finds the
// end, nothing remains to be written and the truncation can follow at once.
static bool copyToTheEnd(QFile& from, QFile& to)
{
    char block[65536];
    qint64 count;
    while ((count = from.read(block, sizeof block)) > 0) {
        if (to.write(block, count) != count)
            return false;
    }
    return count == 0;
}

// Copies the log to a time-stamped sibling and empties it in place, so that every
// process's append-mode stream keeps writing to the same file. Lines that other
// processes append between the end of the copy and the truncation are lost: the price
// of never making a writer wait. The copy therefore reads on to the very end and the
// truncation follows it directly. Two rotations within one second collide on the
// copy's name; the second fails and leaves the log untouched until a later check.
bool YDebug::YDebugSink::rotateLogFile()
{
    QString path = QString::fromLocal8Bit(_sinkFilePath);
    QFileInfo info(path);
    QString rotatedPath = info.absolutePath() + QDir::separator() + info.baseName() + '_'
                          + QDateTime::currentDateTime().toString(QStringLiteral("ddMMyy_hhmmss")) + '.'
                          + info.completeSuffix();
    QFile log(path);
    QFile copy(rotatedPath);
    // Read and write: the same handle empties the very file that was copied.
    if (!log.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        _rotationError = QStringLiteral("cannot open %1 for writing: %2").arg(path, log.errorString());
        return false;
    }
    // Another file put in the log's place (a link planted in the log directory) is never
    // copied or emptied, least of all by a root master.
    if (!isOpenFileAtPath(log.handle()) || !isOpenFileAtPath(_fd)) {
        _rotationError = QStringLiteral("%1 is no longer the log file this process writes").arg(path);
        return false;
    }
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        // A copy of that name exists already (a rotation within the same second): it
        // stays as it is, and that is no failure to report.
        if (!QFileInfo::exists(rotatedPath))
            _rotationError = QStringLiteral("cannot create %1: %2").arg(rotatedPath, copy.errorString());
        return false;
    }
    // Before any content: a private log must not be readable through its copy.
    copy.setPermissions(_handleToCheckSize.permissions());
    if (hasOwner() && geteuid() == 0 && ::fchown(copy.handle(), _ownerUid, _ownerGid) != 0)
        _rotationError = QStringLiteral("cannot give %1 to uid %2: %3")
                             .arg(rotatedPath)
                             .arg(qint64(_ownerUid))
                             .arg(qt_error_string(errno));
    bool emptied = copyToTheEnd(log, copy) && log.resize(0);
    if (!emptied)
        _rotationError = QStringLiteral("cannot copy %1 to %2 and empty it: %3")
                             .arg(path, rotatedPath, log.error() != QFile::NoError ? log.errorString() : copy.errorString());
    copy.close();
    if (!emptied)
        copy.remove();
    return emptied;
}

// The size of the file, not of this process's writes: the handle asks the system each
// time, with the cheapest call that tells (this runs after every line; the handle is
// only ever used for this, so moving its offset does no harm). A file past 2 GiB reads
// as the largest value rather than wrapping to a negative size that would never
// trigger a rotation again.
qint32 YDebug::YDebugSink::getLogSize()
{
    const int handle = _handleToCheckSize.handle();
    const qint64 size = handle >= 0 ? ::lseek(handle, 0, SEEK_END) : _handleToCheckSize.size();
    if (size < 0)
        return 0;
    return qint32(qMin(size, qint64(std::numeric_limits<qint32>::max())));
}

// size is in megabytes; 0 turns rotation off, a negative size rotates at every line.
// Limits of 2048 MB and more are capped at the largest 32-bit size.
void YDebug::YDebugSink::setRotationSize(int size)
{
    if (_sinkFilePath.isEmpty())
        return;
    QString path = QString::fromLocal8Bit(_sinkFilePath);
    // Only a regular file can be copied and emptied; a device or a pipe cannot rotate.
    _rotatable = QFileInfo(path).isFile();
    _maxSize = qint32(qBound(qint64(std::numeric_limits<qint32>::min()), qint64(size) * 1048576,
                             qint64(std::numeric_limits<qint32>::max())));
    delete _rotationSem;
    _rotationSem = nullptr;
    if (!_rotatable || _maxSize == 0)
        return;

    _handleToCheckSize.close();
    _handleToCheckSize.setFileName(path);
    _handleToCheckSize.open(QIODevice::ReadOnly);
    // Every process logging to a file of this name shares one semaphore.
    _rotationSemName = QFileInfo(path).baseName().toLocal8Bit() + "_rotationSem";
    _rotationSem = new YSemaphore(1, _rotationSemName.constData());
    handOverSemaphore();
}
