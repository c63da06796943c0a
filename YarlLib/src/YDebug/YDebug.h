#ifndef YDEBUG_H
#define YDEBUG_H

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QVarLengthArray>
#include <QtGlobal>
#include <cstdio>
#include <sys/types.h>

class YDebug;
class YSemaphore;

// A manipulator such as endl: takes the statement and returns it.
typedef YDebug& (*YDebugFunction)(YDebug&);

// Process-wide logging. A program registers named streams, each bound to a sink (a log
// file, standard output or standard error) with its own verbosity. One statement writes
// one line:  yDebug1(YD_LOG) << "text" << 42 << endl;
class YDebug
{
public:
    enum debug_level_t {
        YSYSTEM = -1,
        YERROR = 0,
        YWARNING = 1,
        YNOTICE = 2,
        YDBG1 = 3,
        YDBG2 = 4,
        YDBG3 = 5,
        DBG_LAST = 6
    };

    // The id of a registered stream: the index of its sink in the sink table.
    class StreamId
    {
    public:
        StreamId() : id(1) {} // the standard-error stream until registration
        int getId() const { return id; }
        bool operator==(const StreamId& other) const { return id == other.id; }

    private:
        friend class YDebug;
        explicit StreamId(int i) : id(i) {}
        int id;
    };

    static const StreamId STDOUT;
    static const StreamId STDERR;
    enum { MAX_SINKS = 50 };
    // A line up to this many bytes is built inside the statement, without allocating.
    enum { INLINE_LINE_BYTES = 256 };

    // Stream management.
    static StreamId registerStream(const QByteArray& streamName, const char* filename);
    // As registerStream, on a log file already open for appending (as registerStream opens
    // it) under the path filename: the stream owns the file from then on. A null file
    // stands for one that could not be opened: the standard-error stream then.
    static StreamId adoptStream(const QByteArray& streamName, FILE* file, const char* filename);
    static void unregisterStream(StreamId id);
    static void setDebugLevel(StreamId id, int newDebugLevel);
    static debug_level_t getDebugLevel(StreamId id);
    static void setRotationSize(StreamId id, int logRotationSize);
    // Gives the stream's log file, its rotated copies and its rotation semaphore to uid
    // and gid: a web server's master started as root calls this so that its workers,
    // running as the server's user, can rotate. A failure is logged at WARNING on the
    // stream and on standard error; false then.
    static bool setLogFileOwner(StreamId id, uid_t uid, gid_t gid);
    static void registerCrashHandler(StreamId id);
    static void setTimestampWithMilliseconds(bool withMilliseconds);
    static void setPrintProcessIdAndThreadId(bool print);
    static bool getPrintProcessIdAndThreadId();

    // Statement factories, one per level.
    static YDebug yDebugSystem(StreamId id) { return YDebug(id, YSYSTEM); }
    static YDebug yDebugError(StreamId id) { return YDebug(id, YERROR); }
    static YDebug yDebugWarning(StreamId id) { return YDebug(id, YWARNING); }
    static YDebug yDebugNotice(StreamId id) { return YDebug(id, YNOTICE); }
    static YDebug yDebug1(StreamId id) { return YDebug(id, YDBG1); }
    static YDebug yDebug2(StreamId id) { return YDebug(id, YDBG2); }
    static YDebug yDebug3(StreamId id) { return YDebug(id, YDBG3); }

    // The checks stay inline: a statement above the verbosity costs no call.
    YDebug& operator<<(const char* text) { return _active ? appendText(text) : *this; }
    YDebug& operator<<(const QString& text) { return _active ? appendText(text) : *this; }
    YDebug& operator<<(const QByteArray& bytes) { return _active ? appendText(bytes) : *this; }
    YDebug& operator<<(int value) { return active() ? appendInteger(value) : *this; }
    YDebug& operator<<(unsigned int value) { return active() ? appendInteger(value) : *this; }
    YDebug& operator<<(long value) { return active() ? appendInteger(qint64(value)) : *this; }
    YDebug& operator<<(qint64 value) { return active() ? appendInteger(value) : *this; }
    YDebug& operator<<(YDebugFunction manipulator) { return manipulator(*this); }

    // Writes the line built so far as one line of the sink.
    void flush()
    {
        if (_active)
            writeLine();
    }
    YDebug& space() { _space = true; return *this; }
    YDebug& nospace() { _space = false; return *this; }
    YDebug& setHexMode(bool hex) { _hex = hex; return *this; }
    bool active() const { return _active; }

private:
    class YDebugSink;

    YDebug(StreamId id, debug_level_t level);
    YDebug(YDebugSink* sink, debug_level_t level);
    static YDebugSink* getSink(StreamId id);
    static YDebugSink* createSink(FILE* fd, debug_level_t debugLevel, const QByteArray& streamName);
    static YDebugSink* createSink(const char* filename, debug_level_t debugLevel, const QByteArray& streamName);
    // The end of a line's header: the level's name and "] ".
    static QByteArrayView levelTag(debug_level_t level);
    static YDebugSink* createSink(FILE* file, const char* filename, debug_level_t debugLevel,
                                  const QByteArray& streamName);
    static StreamId addStream(const QByteArray& streamName, FILE* file, const char* filename, bool open);

    YDebug& appendText(const char* text);
    YDebug& appendText(const QString& text);
    YDebug& appendText(const QByteArray& bytes);
    void writeLine();
    void printNewLineHeader();
    void appendTimestamp(bool withMilliseconds);
    void appendDecimal(qint64 value);
    void appendItem(const char* data, qsizetype size);
    void beginItem();
    void endItem(qsizetype itemSize);
    template <typename Integer> YDebug& appendInteger(Integer value);

    YDebugSink* _sink;
    debug_level_t _debugLevel;
    bool _movedToNewLine;
    bool _space;
    QVarLengthArray<char, INLINE_LINE_BYTES> _content;
    bool _active;
    bool _hex;

    static YDebugSink* _sinkList[MAX_SINKS];
    static int _nextSink;
    static const QByteArrayView _levelTags[8];
    static const char* const _TIMESTAMP_FORMAT_WITHOUT_MILLISECONDS;
    static const char* const _TIMESTAMP_FORMAT_WITH_MILLISECONDS;
    static const char* _timestampFormat;
    static bool _printProcessIdAndThreadId;

    friend struct YDebugStandardSinks;
};

// Ends a statement: writes its line.
inline YDebug& endl(YDebug& debug)
{
    debug.flush();
    return debug;
}

inline YDebug yDebugSystem(YDebug::StreamId id) { return YDebug::yDebugSystem(id); }
inline YDebug yDebugError(YDebug::StreamId id) { return YDebug::yDebugError(id); }
inline YDebug yDebugWarning(YDebug::StreamId id) { return YDebug::yDebugWarning(id); }
inline YDebug yDebugNotice(YDebug::StreamId id) { return YDebug::yDebugNotice(id); }
inline YDebug yDebug1(YDebug::StreamId id) { return YDebug::yDebug1(id); }
inline YDebug yDebug2(YDebug::StreamId id) { return YDebug::yDebug2(id); }
inline YDebug yDebug3(YDebug::StreamId id) { return YDebug::yDebug3(id); }

#include "YDebugSink.h"

inline YDebug::YDebugSink* YDebug::getSink(StreamId id)
{
    YDebugSink* sink = (id.id >= 0 && id.id < MAX_SINKS) ? _sinkList[id.id] : nullptr;
    return sink ? sink : _sinkList[1];
}

inline YDebug::YDebug(StreamId id, debug_level_t level) : YDebug(getSink(id), level)
{
}

inline YDebug::YDebug(YDebugSink* sink, debug_level_t level)
    : _sink(sink), _debugLevel(level), _movedToNewLine(true), _space(true),
      _active(_sink && _sink->isWritableAt(level)), _hex(false)
{
}

#endif
