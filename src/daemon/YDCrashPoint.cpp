#include "YDCrashPoint.h"

#include <atomic>
#include <unistd.h>

namespace {

std::atomic<int> pointsLeft{0};

} // namespace

void YDCrashPoint::arm(int n)
{
    pointsLeft = n;
}

void YDCrashPoint::reached()
{
    // Only an armed count reaches zero here.
    if (pointsLeft.load(std::memory_order_relaxed) > 0 && --pointsLeft == 0)
        ::_exit(EXIT_CODE);
}
