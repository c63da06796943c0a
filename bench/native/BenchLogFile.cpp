/*
 * Builds a log stream for benchmarks in a private directory and takes it down again. The
 * constructor points YARL_TMPDIR at that directory before registering the stream, so a rotating
 * sink keys its semaphore there. The destructor unregisters the stream, removes that semaphore set
 * and unsets the variable.
 */
#include "BenchLogFile.h"

#include "YSemaphore.h"

#include <QFile>

namespace {

const char* const LOG_NAME = "bench.log";
// The sink names its semaphore after the log file's base name.
const char* const ROTATION_SEMAPHORE = "bench_rotationSem";

} // namespace

BenchLogFile::BenchLogFile(int rotationSizeMb)
    : _logPath(siblingPath(LOG_NAME)), _rotating(rotationSizeMb != 0)
{
    // This must come before registerStream, because the sink's semaphore is keyed while the stream
    // is set up.
    qputenv("YARL_TMPDIR", _dir.path().toLocal8Bit());
    _stream = YDebug::registerStream("Bench", _logPath.constData());
    YDebug::setDebugLevel(_stream, YDebug::YDBG1);
    if (_rotating)
        YDebug::setRotationSize(_stream, rotationSizeMb);
}

BenchLogFile::~BenchLogFile()
{
    YDebug::unregisterStream(_stream);
    if (_rotating)
        YSemaphore(1, ROTATION_SEMAPHORE).remove();
    // The variable is unset, not restored to any earlier value.
    qunsetenv("YARL_TMPDIR");
}

QByteArray BenchLogFile::siblingPath(const char* name) const
{
    return _dir.filePath(QString::fromLatin1(name)).toLocal8Bit();
}

QByteArray BenchLogFile::lastLine() const
{
    QFile log(QString::fromLocal8Bit(_logPath));
    if (!log.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray text = log.readAll();
    // Trace for "a\nb\n": end 3, the last newline before index 3 is at 1, start 2, and the result
    // is "b". Text with no newline comes back whole.
    const qsizetype end = text.endsWith('\n') ? text.size() - 1 : text.size();
    const qsizetype start = text.lastIndexOf('\n', end - 1) + 1;
    return text.mid(start, end - start);
}
