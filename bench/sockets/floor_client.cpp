// The floor for one daemon exchange: connect, send one framed request, read the framed
// answer, close, with nothing else around it.
//
//   bench-floor-client SOCKET_PATH REQUEST_PAYLOAD CALLS
//
// After CALLS/10 warm-up exchanges, times CALLS exchanges one by one and prints the median
// nanoseconds of an exchange (a mean would follow the few calls that waited for the CPU).
#include "FrameIo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool exchange(const std::string& path, const std::string& framedRequest, std::string* answer)
{
    return FrameIo::exchange(path, framedRequest, answer) && !answer->empty();
}

bool run(const std::string& path, const std::string& framedRequest, long calls)
{
    std::string answer;
    for (long i = 0; i < calls; ++i) {
        if (!exchange(path, framedRequest, &answer))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOCKET_PATH REQUEST_PAYLOAD CALLS\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const std::string framedRequest = FrameIo::frame(argv[2]);
    const long calls = std::atol(argv[3]);
    if (calls <= 0 || !run(path, framedRequest, calls / 10 + 1)) {
        std::fprintf(stderr, "exchange with %s failed\n", path.c_str());
        return 1;
    }
    std::vector<double> times;
    times.reserve(size_t(calls));
    for (long i = 0; i < calls; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!run(path, framedRequest, 1)) {
            std::fprintf(stderr, "exchange with %s failed\n", path.c_str());
            return 1;
        }
        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        times.push_back(elapsed.count());
    }
    std::nth_element(times.begin(), times.begin() + calls / 2, times.end());
    std::printf("%.0f\n", times[size_t(calls / 2)]);
    return 0;
}
