#ifndef YLOCKER_H
#define YLOCKER_H

#include "YException.h"

#include <cstdio>

// Scoped guard: locks on construction, unlocks on destruction when it holds the lock.
// The lock call's exception passes through to the caller.
template <class T>
class YLocker
{
public:
    explicit YLocker(T* lock) : _lock(lock), _lockSucceeded(false) { relock(); }

    ~YLocker()
    {
        if (!_lockSucceeded)
            return;
        try {
            _lock->unlock();
        } catch (const YException& e) {
            fprintf(stderr, "%s\n", e.what()); // a destructor must not throw
        }
    }

    YLocker(const YLocker&) = delete;
    YLocker& operator=(const YLocker&) = delete;

    void unlock()
    {
        if (_lockSucceeded) {
            _lockSucceeded = false;
            _lock->unlock();
        }
    }

    void relock()
    {
        if (!_lockSucceeded) {
            _lock->lock();
            _lockSucceeded = true;
        }
    }

    T* lock() const { return _lock; }

private:
    T* _lock;
    bool _lockSucceeded;
};

#endif
