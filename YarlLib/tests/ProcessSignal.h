#ifndef PROCESSSIGNAL_H
#define PROCESSSIGNAL_H

// A wake-up between forked processes over a pipe: wait() returns once another process
// has called post(). Made before fork(), used on both sides.
class ProcessSignal
{
public:
    ProcessSignal();
    ~ProcessSignal();
    ProcessSignal(const ProcessSignal&) = delete;
    ProcessSignal& operator=(const ProcessSignal&) = delete;

    void post(int times = 1);
    // False when nothing arrived within the time limit, so that a broken peer fails
    // the test instead of hanging it.
    bool wait(int timeoutMs = 30000);

private:
    int _fds[2];
};

#endif
