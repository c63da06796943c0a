/*
 * Keeps the base URLs of running commands in _held under _mutex. lock waits on _released until no
 * held entry overlaps the new one, then records it and returns a Guard whose destructor calls
 * release.
 */
#include "YDBaseUrlLocks.h"

#include "YDApplicationId.h"
#include "YDDaemonError.h"

YDBaseUrlLocks::Guard YDBaseUrlLocks::lock(const QString& baseUrl, Clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(_mutex);
    if (!_released.wait_until(lock, deadline, [&] { return isFree(baseUrl); }))
        throw YDDaemonError(YD_ERROR_TIMEOUT,
                            QString("Another command on %1 did not finish in time; try again").arg(baseUrl));
    _held.append(baseUrl);
    return Guard(*this, baseUrl);
}

bool YDBaseUrlLocks::isFree(const QString& baseUrl) const
{
    for (const QString& held : _held) {
        if (YDApplicationId::overlap(baseUrl, held))
            return false;
    }
    return true;
}

void YDBaseUrlLocks::release(const QString& baseUrl)
{
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _held.removeOne(baseUrl);
    }
    // Every waiter is woken, since each waits on its own base URL and any of them may now be free.
    _released.notify_all();
}
