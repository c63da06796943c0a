#include "YDCrashPoint.h"

#include <atomic>
#include <unistd.h>

namespace {

std::atomic<int> pointsLeft{0};
// Set before the count is armed and read only by the thread that counts it down to zero.
std::function<void()> armedAction;

} // namespace

void YDCrashPoint::arm(int n, std::function<void()> action)
{
    pointsLeft = 0;
    armedAction = std::move(action);
    pointsLeft = n;
}

void YDCrashPoint::reached()
{
    // Only an armed count reaches zero here, and only once.
    if (pointsLeft.load(std::memory_order_relaxed) > 0 && --pointsLeft == 0)
        armedAction();
}

void YDCrashPoint::exitAbruptly()
{
    ::_exit(EXIT_CODE);
}
