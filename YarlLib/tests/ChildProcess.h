#ifndef CHILDPROCESS_H
#define CHILDPROCESS_H

#include <functional>
#include <sys/types.h>

// A forked child that runs body and exits with its result, without running the
// parent's exit handlers or test framework. A child that was never waited for is
// killed and reaped at destruction.
class ChildProcess
{
public:
    explicit ChildProcess(const std::function<int()>& body);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return _pid; }
    // The raw wait status (see waitpid(2)); -1 when the child could not be reaped.
    int waitStatus();
    // The exit code of a child that exited normally; -1 otherwise.
    int exitCode();

private:
    pid_t _pid;
    int _status;
    bool _reaped;
};

#endif
