/*
 * Keeps the table of output sinks that log statements write to, and builds each line. Slots 0 and
 * 1 hold standard output and standard error and are filled by a static initialiser. registerStream
 * and adoptStream take further slots under a mutex, reusing a released slot first.
 * unregisterStream puts a dummy sink in the slot it frees. A statement appends items to _content,
 * writing a header before the first item of each line, and writeLine passes the finished line to
 * its sink in a single call.
 */
#include "YDebug.h"
#include "YLogFile.h"

#include "YException.h"
#include "YLocker.h"
#include "YMutex.h"

#include <QStringEncoder>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

const YDebug::StreamId YDebug::STDOUT(0);
const YDebug::StreamId YDebug::STDERR(1);

YDebug::YDebugSink* YDebug::_sinkList[YDebug::MAX_SINKS] = {};
// The first slot never handed out. It starts at 2 because slots 0 and 1 belong to the standard
// streams.
int YDebug::_nextSink = 2;
// levelTag reads entry level + 1, so entry 0, the SYSTEM tag, is the one read for level value -1.
const QByteArrayView YDebug::_levelTags[8] = {
    "SYSTEM] ", "ERROR] ", "WARNING] ", "NOTICE] ", "DBG1] ", "DBG2] ", "DBG3] ",
    "THE_LAST_DEBUG_LEVEL_SHOULD_NOT_BE_USED] "};
const char* const YDebug::_TIMESTAMP_FORMAT_WITHOUT_MILLISECONDS = "dd.MM.yyyy hh:mm:ss";
const char* const YDebug::_TIMESTAMP_FORMAT_WITH_MILLISECONDS = "dd.MM.yyyy hh:mm:ss.zzz";
// Always points at one of the two constants above. printNewLineHeader compares the pointer, not
// the text, to decide whether to print milliseconds.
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
// GCC reserves priorities up to 100 for the implementation, so 101 is the earliest a program can
// ask for.
static YDebugStandardSinks standardSinks __attribute__((init_priority(101)));

// A function-local static is built on first use, and its construction is thread-safe, so
// registration also works when called from another file's static initialiser.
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
    // The lock serialises registrations, so two callers cannot pick the same slot or advance
    // _nextSink at the same time.
    YLocker<YMutex> locker(&registrationMutex());

    int slot = -1;
    // With slots 3 and 5 both released, this loop picks slot 5.
    for (int i = 2; i < _nextSink; ++i) {
        if (_sinkList[i] && _sinkList[i]->isDummy())
            slot = i; // the highest released slot wins
    }
    if (slot < 0) {
        // No slot is ever handed back to _nextSink. Once all MAX_SINKS slots have been given out,
        // only released slots can be reused.
        if (_nextSink == MAX_SINKS)
            throw YException(QString("Maximum number of YDebug streams (%1) exceeded").arg(int(MAX_SINKS)));
        slot = _nextSink++;
    }

    // New streams start at ERROR level. With no file name, or a file that cannot be opened, the
    // caller gets the standard-error stream instead.
    YDebugSink* sink = open ? createSink(filename, YERROR, streamName) : createSink(file, filename, YERROR, streamName);
    if (!sink)
        return STDERR;
    // The slot may still hold a released stream's dummy, which is freed here. A new slot holds
    // null, and deleting null does nothing.
    delete _sinkList[slot];
    _sinkList[slot] = sink;
    return StreamId(slot);
}

void YDebug::unregisterStream(StreamId id)
{
    // Slots 0 and 1 cannot be unregistered. An id out of range, or one whose slot is empty, is
    // ignored.
    if (id.id < 2 || id.id >= MAX_SINKS || !_sinkList[id.id])
        return;
    _sinkList[id.id]->closeSink();
    delete _sinkList[id.id];
    // A dummy rather than null marks the slot as released, and that is what addStream looks for.
    _sinkList[id.id] = YDebugSink::createDummy();
}

void YDebug::setDebugLevel(StreamId id, int newDebugLevel)
{
    YDebugSink* sink = getSink(id);
    if (!sink)
        return;
    // Any level outside ERROR to DBG3 falls back to ERROR, so 99 becomes ERROR.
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
    // An exception from the sink is printed to standard error instead of reaching the caller.
    try {
        sink->setRotationSize(logRotationSize);
    } catch (const YException& e) {
        fprintf(stderr, "%s\n", e.what());
    }
}

bool YDebug::setLogFileOwner(StreamId id, uid_t uid, gid_t gid)
{
    YDebugSink* sink = getSink(id);
    // False both for an unknown stream and when the sink cannot change the owner.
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

YDebug::YDebugSink* YDebug::createSink(const char* filename, debug_level_t debugLevel, const QByteArray& streamName)
{
    if (!filename)
        return nullptr;
    // A null FILE from the open is rejected by the next overload, so the result is then null.
    return createSink(YLogFile::openForAppending(filename), filename, debugLevel, streamName);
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

QByteArrayView YDebug::levelTag(debug_level_t level)
{
    return _levelTags[level + 1];
}

namespace {

// "0x", a sign and up to 64 binary digits.
const int NUMBER_BYTES = 2 + 1 + 64;

// Decimal, or "0x" and lowercase hexadecimal digits; a negative value has its sign
// after the "0x". Returns the length.
template <typename Integer>
qsizetype formatNumber(char (&text)[NUMBER_BYTES], Integer value, bool hex)
{
    char* first = text;
    if (hex) {
        *first++ = '0';
        *first++ = 'x';
    }
    // to_chars writes a negative value's sign itself, after "0x", so -255 in hex becomes "0x-ff".
    // 255 becomes "0xff", length 4. 67 bytes hold any 64-bit value in base 10 or 16.
    return std::to_chars(first, text + NUMBER_BYTES, value, hex ? 16 : 10).ptr - text;
}

} // namespace

// "[<stream> dd.MM.yyyy hh:mm:ss[.zzz] [p<pid>/t<thread> ]<LEVEL>] "
void YDebug::printNewLineHeader()
{
    // The sink's prefix starts the line, the "[<stream> " part of the format above.
    const QByteArray& prefix = _sink->getLinePrefix();
    _content.append(prefix.constData(), prefix.size());
    appendTimestamp(_timestampFormat == _TIMESTAMP_FORMAT_WITH_MILLISECONDS);
    _content.append(' ');
    if (_printProcessIdAndThreadId) {
        _content.append('p');
        appendDecimal(getpid());
        _content.append("/t", 2);
        appendDecimal(qint32(pthread_self())); // the thread's handle cut to 32 bits
        _content.append(' ');
    }
    const QByteArrayView level = levelTag(_debugLevel);
    _content.append(level.data(), level.size());
    _space = true; // after every header, whatever the statement asked before
    _movedToNewLine = false;
}

// "dd.MM.yyyy hh:mm:ss" with ".zzz" when milliseconds are on. The date part is
// formatted once per second: a line header is written for every log line.
void YDebug::appendTimestamp(bool withMilliseconds)
{
    // One thread-local object: in a shared library every access to one costs a call.
    struct CachedSecond
    {
        time_t second = -1;
        qsizetype length = 0;
        char text[32];
    };
    // Each thread has its own cache, so the cache needs no lock.
    static thread_local CachedSecond cached;

    struct timeval now;
    gettimeofday(&now, nullptr);
    // Only a new second formats the date again. Every other line in the same second copies the
    // cached 19 bytes.
    if (now.tv_sec != cached.second) {
        struct tm local;
        localtime_r(&now.tv_sec, &local);
        cached.length = qsizetype(strftime(cached.text, sizeof cached.text, "%d.%m.%Y %H:%M:%S", &local));
        cached.second = now.tv_sec;
    }
    _content.append(cached.text, cached.length);
    if (withMilliseconds) {
        // tv_usec is below 1,000,000, so millis is 0 to 999 and always prints as three digits: 7
        // ms gives ".007", 123 ms gives ".123".
        const int millis = int(now.tv_usec / 1000);
        const char text[4] = {'.', char('0' + millis / 100), char('0' + millis / 10 % 10), char('0' + millis % 10)};
        _content.append(text, sizeof text);
    }
}

void YDebug::appendDecimal(qint64 value)
{
    char text[NUMBER_BYTES];
    _content.append(text, formatNumber(text, value, false));
}

void YDebug::appendItem(const char* data, qsizetype size)
{
    beginItem();
    _content.append(data, size);
    endItem(size);
}

void YDebug::beginItem()
{
    // The header is written when an item arrives, not when the newline does, so a line gets its
    // header only once something is appended to it.
    if (_movedToNewLine)
        printNewLineHeader();
}

// An item that ends with a newline makes the next one start a new header.
void YDebug::endItem(qsizetype itemSize)
{
    // The size check makes back() look at this item's own last byte. An empty item leaves the
    // new-line state as it was.
    if (itemSize > 0 && _content.back() == '\n')
        _movedToNewLine = true;
    // With _space on, each item is followed by one blank: << "a" << 1 gives "a 1 ".
    if (_space)
        _content.append(' ');
}

YDebug& YDebug::appendText(const char* text)
{
    // A null pointer is treated as an empty text.
    appendItem(text, text ? qsizetype(strlen(text)) : 0);
    return *this;
}

// Encoded straight into the line, as QString::toLatin1() would: '?' for what Latin-1
// cannot hold.
YDebug& YDebug::appendText(const QString& text)
{
    beginItem();
    QStringEncoder latin1(QStringEncoder::Latin1);
    const qsizetype start = _content.size();
    // requiredSpace gives the largest byte count the UTF-16 text can need. The buffer is then cut
    // back to the bytes actually written.
    _content.resize(start + latin1.requiredSpace(text.size()));
    const char* end = latin1.appendToBuffer(_content.data() + start, text);
    _content.resize(end - _content.constData());
    // The size is measured from start, so endItem sees only this item's bytes.
    endItem(_content.size() - start);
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
    char text[NUMBER_BYTES];
    // _hex is set through setHexMode, as yPrintTrace does for bare addresses.
    appendItem(text, formatNumber(text, value, _hex));
    return *this;
}

// The template is defined only in this file, so these three types are the only integers other
// files can append through it.
template YDebug& YDebug::appendInteger<int>(int);
template YDebug& YDebug::appendInteger<unsigned int>(unsigned int);
template YDebug& YDebug::appendInteger<qint64>(qint64);

// The line ends at its first NUL byte, if any, as it always has; the sink writes it
// with its newline in one piece.
void YDebug::writeLine()
{
    // A line such as "ab\0cd" is cut to "ab" before the newline is added.
    const char* nul = static_cast<const char*>(memchr(_content.constData(), '\0', size_t(_content.size())));
    if (nul)
        _content.resize(nul - _content.constData());
    _content.append('\n');
    _sink->writeLine(_content.constData(), _content.size());
    // Cleared after the write, so the next line starts from an empty buffer.
    _content.clear();
    _sink->reportFlushed();
}
