#ifndef YDEBUGSINK_H
#define YDEBUGSINK_H

// Included by YDebug.h only: the sink is private to YDebug.

// Where the lines of one stream go: an open stdio stream with its own verbosity and,
// for a log file, the state of its size-based rotation.
class YDebug::YDebugSink
{
public:
    YDebugSink(FILE* fstream, debug_level_t level, const QByteArray& streamName, bool ownsStream);
    ~YDebugSink();

    // A dummy sink stands in a released slot; statements on it write nothing.
    static YDebugSink* createDummy();

    bool isWritableAt(debug_level_t level) const
    {
        return _fstream != nullptr && !_isDummy && _globalDebugLevel >= level;
    }

    void closeSink();
    // Writes one whole line, newline included.
    void writeLine(const char* line, qsizetype size);
    // "[<stream name> ", the start of every line's header.
    const QByteArray& getLinePrefix() const { return _linePrefix; }
    void setFilePath(const QByteArray& path) { _sinkFilePath = path; }
    bool isDummy() const { return _isDummy; }

    // Rotation (run after every written line, serialised across processes).
    void reportFlushed();
    bool rotateLogFile();
    qint32 getLogSize();
    void setRotationSize(int size);

    // The user and group that the log file, its rotated copies and the rotation
    // semaphore are given to (a root master hands them to its workers).
    bool setOwner(uid_t uid, gid_t gid);

    debug_level_t _globalDebugLevel;

private:
    bool hasOwner() const { return _ownerUid != uid_t(-1); }
    bool isOpenFileAtPath(int fd) const;
    bool handOverSemaphore();
    bool tryRotation();
    void reportRotationFailure(const QString& reason);
    void writeWarning(const QString& text);

    FILE* _fstream;
    int _fd; // the stream's descriptor, which a log file's lines are written to
    bool _ownsStream;
    QByteArray _streamName;
    QByteArray _linePrefix;
    QByteArray _sinkFilePath;
    bool _rotatable;
    qint32 _maxSize;
    QFile _handleToCheckSize;
    YSemaphore* _rotationSem;
    QByteArray _rotationSemName;
    bool _isDummy;
    uid_t _ownerUid;
    gid_t _ownerGid;
    QString _rotationError;  // why the last rotation failed; empty when it only collided
    pid_t _failureReportedBy; // a failing rotation is reported once per process
};

#endif
