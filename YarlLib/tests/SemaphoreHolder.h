#ifndef SEMAPHOREHOLDER_H
#define SEMAPHOREHOLDER_H

#include "ChildProcess.h"
#include "ProcessSignal.h"

#include <QtGlobal>

// Another process that takes units of a named semaphore and holds them until it is
// told to exit (without releasing them) or is killed.
class SemaphoreHolder
{
public:
    SemaphoreHolder(const char* name, quint32 initialCount, quint32 units);

    // True once the other process holds the units.
    bool isHolding() const { return _isHolding; }
    // Ends the holder; the kernel's undo gives its units back either way.
    void exitWithoutRelease();
    void kill();
    int exitCode() { return _child.exitCode(); }

private:
    ProcessSignal _holding;
    ProcessSignal _exit;
    ChildProcess _child;
    bool _isHolding;
};

#endif
