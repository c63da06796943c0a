#include "YDebug.h"

#include "YException.h"
#include "YLocker.h"
#include "YMutex.h"

#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

const YDebug::StreamId YDebug::STDOUT(0);
const YDebug::StreamId YDebug::STDERR(1);

YDebug::YDebugSink* YDebug::_sinkList[YDebug::MAX_SINKS] = {};
int YDebug::_nextSink = 2;
const char* const YDebug::_debugLevelStrings[8] = {
    "SYSTEM", "ERROR", "WARNING", "NOTICE", "DBG1", "DBG2", "DBG3",
    "THE_LAST_DEBUG_LEVEL_SHOULD_NOT_BE_USED"};
const char* const YDebug::_TIMESTAMP_FORMAT_WITHOUT_MILLISECONDS = "dd.MM.yyyy hh:mm:ss";
const char* const YDebug::_TIMESTAMP_FORMAT_WITH_MILLISECONDS = "dd.MM.yyyy hh:mm:ss.zzz";
const char* YDebug::_timestampFormat = YDebug::_TIMESTAMP_FORMAT_WITHOUT_MILLISECONDS;
bool YDebug::_printProcessIdAndThreadId = false;

// Fills slots 0 and 1 with the standard-output and standard-error sinks before any other
// static initialiser of the program can log.
struct YDebugStandardSinks
{
    YDebugStandardSinks()
    {
        YDebug::_sinkList[0] = YDebug::createSink(stdout, YDebug::YWARNING, QByteArray());
        YDebug::_sinkList[1] = YDebug::createSink(stderr, YDebug::YWARNING, QByteArray());
    }
};
static YDebugStandardSinks standardSinks __attribute__((init_priority(101)));

static YMutex& registrationMutex()
{
    static YMutex mutex;
    return mutex;
}

YDebug::StreamId YDebug::registerStream(const QByteArray& streamName, const char* filename)
{
    return addStream(streamName, nullptr, filename, true);
}

YDebug::StreamId YDebug::adoptStream(const QByteArray& streamName, FILE* file, const char* filename)
{
    return addStream(streamName, file, filename, false);
}

YDebug::StreamId YDebug::addStream(const QByteArray& streamName, FILE* file, const char* filename, bool open)
{
    YLocker<YMutex> locker(&registrationMutex());

    int slot = -1;
    for (int i = 2; i < _nextSink; ++i) {
        if (_sinkList[i] && _sinkList[i]->isDummy())
            slot = i; // the highest released slot wins
    }
    if (slot < 0) {
        if (_nextSink == MAX_SINKS)
            throw YException(QString("Maximum number of YDebug streams (%1) exceeded").arg(int(MAX_SINKS)));
        slot = _nextSink++;
    }

    YDebugSink* sink = open ? createSink(filename, YERROR, streamName) : createSink(file, filename, YERROR, streamName);
    if (!sink)
        return STDERR;
    delete _sinkList[slot];
    _sinkList[slot] = sink;
    return StreamId(slot);
}

void YDebug::unregisterStream(StreamId id)
{
    if (id.id < 2 || id.id >= MAX_SINKS || !_sinkList[id.id])
        return;
    _sinkList[id.id]->closeSink();
    delete _sinkList[id.id];
    _sinkList[id.id] = YDebugSink::createDummy();
}

void YDebug::setDebugLevel(StreamId id, int newDebugLevel)
{
    YDebugSink* sink = getSink(id);
    if (!sink)
        return;
    bool valid = newDebugLevel >= YERROR && newDebugLevel <= YDBG3;
    sink->_globalDebugLevel = valid ? debug_level_t(newDebugLevel) : YERROR;
}

YDebug::debug_level_t YDebug::getDebugLevel(StreamId id)
{
    YDebugSink* sink = getSink(id);
    return sink ? sink->_globalDebugLevel : YERROR;
}

void YDebug::setRotationSize(StreamId id, int logRotationSize)
{
    YDebugSink* sink = getSink(id);
    if (!sink)
        return;
    try {
        sink->setRotationSize(logRotationSize);
    } catch (const YException& e) {
        fprintf(stderr, "%s\n", e.what());
    }
}

bool YDebug::setLogFileOwner(StreamId id, uid_t uid, gid_t gid)
{
    YDebugSink* sink = getSink(id);
    return sink && sink->setOwner(uid, gid);
}

void YDebug::setTimestampWithMilliseconds(bool withMilliseconds)
{
    _timestampFormat = withMilliseconds ? _TIMESTAMP_FORMAT_WITH_MILLISECONDS
                                        : _TIMESTAMP_FORMAT_WITHOUT_MILLISECONDS;
}

void YDebug::setPrintProcessIdAndThreadId(bool print)
{
    _printProcessIdAndThreadId = print;
}

bool YDebug::getPrintProcessIdAndThreadId()
{
    return _printProcessIdAndThreadId;
}

YDebug::YDebugSink* YDebug::createSink(FILE* fd, debug_level_t debugLevel, const QByteArray& streamName)
{
    return new YDebugSink(fd, debugLevel, streamName, false);
}

// As fopen(filename, "a"), except that a process running as root follows no symbolic
// link: a web server's master opens the log in a directory that its workers' user may
// own, and the workers write through the stream the master opened.
static FILE* openForAppending(const char* filename)
{
    const int fd = ::open(filename, O_WRONLY | O_CREAT | O_APPEND | (geteuid() == 0 ? O_NOFOLLOW : 0), 0666);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "a");
    if (!file)
        ::close(fd);
    return file;
}

YDebug::YDebugSink* YDebug::createSink(const char* filename, debug_level_t debugLevel, const QByteArray& streamName)
{
    if (!filename)
        return nullptr;
    return createSink(openForAppending(filename), filename, debugLevel, streamName);
}

YDebug::YDebugSink* YDebug::createSink(FILE* file, const char* filename, debug_level_t debugLevel,
                                       const QByteArray& streamName)
{
    if (!file || !filename)
        return nullptr;
    YDebugSink* sink = new YDebugSink(file, debugLevel, streamName, true);
    sink->setFilePath(QByteArray(filename));
    return sink;
}

const char* YDebug::levelName(debug_level_t level)
{
    return _debugLevelStrings[level + 1];
}

// "dd.MM.yyyy hh:mm:ss" with ".zzz" when milliseconds are on. The date part is
// formatted once per second: a line header is written for every log line.
static void appendTimestamp(QByteArray& out, bool withMilliseconds)
{
    static thread_local time_t cachedSecond = -1;
    static thread_local char cachedText[32];

    struct timeval now;
    gettimeofday(&now, nullptr);
    if (now.tv_sec != cachedSecond) {
        struct tm local;
        localtime_r(&now.tv_sec, &local);
        strftime(cachedText, sizeof cachedText, "%d.%m.%Y %H:%M:%S", &local);
        cachedSecond = now.tv_sec;
    }
    out.append(cachedText);
    if (withMilliseconds) {
        char millis[8];
        snprintf(millis, sizeof millis, ".%03d", int(now.tv_usec / 1000));
        out.append(millis);
    }
}

void YDebug::printNewLineHeader()
{
    _space = false;
    _content.append('[').append(_sink->getStreamName()).append(' ');
    appendTimestamp(_content, _timestampFormat == _TIMESTAMP_FORMAT_WITH_MILLISECONDS);
    _content.append(' ');
    if (_printProcessIdAndThreadId) {
        _content.append(QString("p%1/t%2").arg(int(getpid())).arg(qint32(pthread_self())).toLatin1());
        _content.append(' ');
    }
    _content.append(levelName(_debugLevel)).append(']');
    _space = true;
    _content.append(' ');
    _movedToNewLine = false;
}

void YDebug::appendItem(const char* data, qsizetype size)
{
    if (_movedToNewLine)
        printNewLineHeader();
    _content.append(data, size);
    if (size > 0 && data[size - 1] == '\n')
        _movedToNewLine = true;
    if (_space)
        _content.append(' ');
}

YDebug& YDebug::appendText(const char* text)
{
    appendItem(text, text ? qsizetype(strlen(text)) : 0);
    return *this;
}

YDebug& YDebug::appendText(const QString& text)
{
    QByteArray latin1 = text.toLatin1();
    appendItem(latin1.constData(), latin1.size());
    return *this;
}

YDebug& YDebug::appendText(const QByteArray& bytes)
{
    appendItem(bytes.constData(), bytes.size());
    return *this;
}

template <typename Integer>
YDebug& YDebug::appendInteger(Integer value)
{
    QByteArray text = _hex ? "0x" + QByteArray::number(value, 16) : QByteArray::number(value);
    appendItem(text.constData(), text.size());
    return *this;
}

template YDebug& YDebug::appendInteger<int>(int);
template YDebug& YDebug::appendInteger<unsigned int>(unsigned int);
template YDebug& YDebug::appendInteger<qint64>(qint64);

void YDebug::writeLine()
{
    fprintf(_sink->getFStream(), "%s\n", _content.constData());
    fflush(_sink->getFStream());
    _content.clear();
    _sink->reportFlushed();
}
