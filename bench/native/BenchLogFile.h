#ifndef BENCHLOGFILE_H
#define BENCHLOGFILE_H

#include "YDebug.h"

#include <QByteArray>
#include <QTemporaryDir>

// A log stream writing to a fresh file in a private temporary directory, at verbosity
// DBG1. With rotation on, the rotation semaphore is keyed in that directory too (through
// YARL_TMPDIR) and removed from the system with the object, as is the directory.
class BenchLogFile
{
public:
    // rotationSizeMb 0 leaves rotation off.
    explicit BenchLogFile(int rotationSizeMb = 0);
    ~BenchLogFile();
    BenchLogFile(const BenchLogFile&) = delete;
    BenchLogFile& operator=(const BenchLogFile&) = delete;

    YDebug::StreamId stream() const { return _stream; }
    // A file beside the log, for a baseline writer.
    QByteArray siblingPath(const char* name) const;
    // The last complete line of the log, without its newline.
    QByteArray lastLine() const;

private:
    QTemporaryDir _dir; // first: the stream's file lies in it
    QByteArray _logPath;
    bool _rotating;
    YDebug::StreamId _stream;
};

#endif
