/*
 * Starts external programs with posix_spawn, so no shell sees the arguments. run takes a path and
 * sends the child's stdin and stdout to /dev/null. runReading searches the path, pipes stdout to a
 * callback and kills the child when the callback refuses more. Both reap the child through
 * waitFor, which returns the raw wait status.
 */
#include "YDChildProcess.h"

#include <QByteArray>
#include <QList>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

int YDChildProcess::run(const QString& program, const QStringList& arguments)
{
    // argv points into these byte arrays, so they must outlive the spawn call.
    QList<QByteArray> encoded{program.toLocal8Bit()};
    for (const QString& argument : arguments)
        encoded << argument.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& item : encoded)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error instead of setting errno, so it is copied there for the
    // caller.
    if (error != 0) {
        errno = error;
        return -1;
    }

    return waitFor(pid);
}

int YDChildProcess::waitFor(pid_t pid)
{
    int status;
    // Retries when a signal interrupts the wait; any other failure gives -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

int YDChildProcess::runReading(const QByteArray& program, const QList<QByteArray>& arguments,
                               const OutputConsumer& consume)
{
    QList<QByteArray> items{program};
    items << arguments;
    std::vector<char*> argv;
    for (QByteArray& item : items)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    int output[2];
    // O_CLOEXEC keeps both pipe ends out of the child, while the dup2 onto descriptor 1 makes a
    // copy without that flag.
    if (pipe2(output, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (error != 0) {
        ::close(output[0]);
        errno = error;
        return -1;
    }

    char buffer[16 * 1024];
    for (;;) {
        const ssize_t count = ::read(output[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        if (!consume(buffer, qsizetype(count))) {
            ::kill(pid, SIGKILL);
            break;
        }
    }
    ::close(output[0]);
    return waitFor(pid);
}
