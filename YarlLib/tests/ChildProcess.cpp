/*
 * Forks a child in the constructor and reaps it through waitStatus, which the destructor and
 * exitCode both reuse, so reaping happens once.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

ChildProcess::ChildProcess(const std::function<int()>& body)
    : _pid(-1), _status(-1), _reaped(false)
{
    fflush(nullptr); // buffered output must not be written twice
    _pid = fork();
    if (_pid == 0) {
        // The exit code stays 125 when body throws.
        int code = 125;
        try {
            code = body();
        } catch (...) {
            // an exception must not unwind into the parent's test framework
        }
        fflush(nullptr);
        // _exit skips the parent's atexit handlers and static destructors.
        _exit(code);
    }
    // A failed fork leaves nothing to reap, so waitStatus returns -1.
    if (_pid < 0)
        _reaped = true;
}

ChildProcess::~ChildProcess()
{
    if (!_reaped) {
        kill(_pid, SIGKILL);
        waitStatus();
    }
}

int ChildProcess::waitStatus()
{
    if (!_reaped) {
        while (waitpid(_pid, &_status, 0) < 0 && errno == EINTR) {
        }
        _reaped = true;
    }
    return _status;
}

int ChildProcess::exitCode()
{
    int status = waitStatus();
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
