#ifndef YDCHILDPROCESS_H
#define YDCHILDPROCESS_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <sys/types.h>

// Runs a program directly, without a command processor: each argument reaches the program
// as one argument, unexpanded and uninterpreted, whatever characters it holds.
class YDChildProcess
{
public:
    // Starts the program (a path) and waits for it. Returns the raw wait status, or -1 with
    // errno set when it could not be started. Its standard input and output are
    // /dev/null, so that nothing it prints reaches the host's output.
    static int run(const QString& program, const QStringList& arguments);

    // Receives what the program writes, piece by piece; returns false to stop it.
    using OutputConsumer = std::function<bool(const char* data, qsizetype size)>;
    // Starts the program, looked up through the command search path, with the arguments as
    // bytes, and hands its standard output to the consumer; standard input and error are
    // /dev/null. A program the consumer stops is killed. Returns the raw wait status, or -1
    // with errno set when it could not be started.
    static int runReading(const QByteArray& program, const QList<QByteArray>& arguments,
                          const OutputConsumer& consume);

private:
    static int waitFor(pid_t pid);
};

#endif
