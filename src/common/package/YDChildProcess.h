#ifndef YDCHILDPROCESS_H
#define YDCHILDPROCESS_H

#include <QString>
#include <QStringList>

// Runs a program directly, without a command processor: each argument reaches the program
// as one argument, unexpanded and uninterpreted, whatever characters it holds.
class YDChildProcess
{
public:
    // Starts the program (a path) and waits for it. Returns the raw wait status, or -1 with
    // errno set when it could not be started. Its standard input and output are
    // /dev/null, so that nothing it prints reaches the host's output.
    static int run(const QString& program, const QStringList& arguments);
};

#endif
