/*
 * A child process acquires the semaphore units, posts _holding and waits on _exit; the header
 * declares both signals before _child, so they exist when it starts, and construction blocks on
 * _holding.
 */
#include "SemaphoreHolder.h"

#include "YSemaphore.h"

#include <csignal>

SemaphoreHolder::SemaphoreHolder(const char* name, quint32 initialCount, quint32 units)
    : _child([=] {
          YSemaphore semaphore(initialCount, name);
          if (!semaphore.acquire(units))
              return 1;
          _holding.post();
          return _exit.wait(60000) ? 0 : 2;
      }),
      _isHolding(_holding.wait())
{
}

void SemaphoreHolder::exitWithoutRelease()
{
    _exit.post();
    _child.waitStatus();
}

void SemaphoreHolder::kill()
{
    ::kill(_child.pid(), SIGKILL);
    _child.waitStatus();
}
