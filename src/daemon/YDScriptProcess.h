#ifndef YDSCRIPTPROCESS_H
#define YDSCRIPTPROCESS_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>
#include <sys/types.h>
#include <vector>

class YDScriptGroups;

// Runs one program to its end the way package scripts run: started directly (no shell),
// optionally as another user, in a session and process group of its own, with standard
// input from /dev/null, only the environment it is given, and standard output and error
// collected together. At its time limit, at the deadline, and when its first process ends,
// the whole group is killed, so that nothing it started outlives it. The group is recorded
// in a YDScriptGroups before the program starts.
class YDScriptProcess
{
public:
    typedef std::chrono::steady_clock Clock;

    // Whom the program runs as.
    struct Account
    {
        uid_t uid;
        gid_t gid;
        std::vector<gid_t> groups;
    };

    enum Ending { EXITED, SIGNALLED, PAST_TIME_LIMIT, PAST_DEADLINE, NOT_STARTED };

    struct Result
    {
        Ending ending = NOT_STARTED;
        // The exit status (EXITED), the signal (SIGNALLED) or the errno (NOT_STARTED).
        int code = 0;
        // NOT_STARTED: the step that failed, such as "enter the directory".
        QString failedStep;
        // The last KEPT_OUTPUT bytes of what it printed, and how many came before them.
        QByteArray output;
        qint64 droppedBytes = 0;
    };

    static constexpr qsizetype KEPT_OUTPUT = 64 * 1024;

    // arguments[0] is the program's path.
    YDScriptProcess(const QList<QByteArray>& arguments, const QList<QByteArray>& environment,
                    const QByteArray& workingDir);

    // Runs as that user rather than as the daemon's; needs a daemon running as root.
    void setAccount(const Account& account) { _account = account; }

    // Whichever of the two comes first stops it.
    Result run(Clock::time_point timeLimitEnd, Clock::time_point deadline, YDScriptGroups& groups);

private:
    struct Pipes;
    [[noreturn]] void startChild(const Pipes& pipes, char* const* argv, char* const* envp) const;
    static void keepTail(Result& result, const char* data, qsizetype size);
    // Reads the output until the first process ends or time runs out; kills the group.
    void collect(pid_t pid, int output, Clock::time_point timeLimitEnd, Clock::time_point deadline,
                 Result& result) const;

    QList<QByteArray> _arguments;
    QList<QByteArray> _environment;
    QByteArray _workingDir;
    std::optional<Account> _account;
};

#endif
