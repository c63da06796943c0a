// getStatus throughput of C simultaneous clients against one daemon: C threads, each
// connecting, sending one framed request, reading the framed answer and closing, again and
// again until the time is up.
//
//   bench-load-client SOCKET_PATH CLIENTS SECONDS
//
// Prints the answered calls per second and the number of calls that were refused (a
// "busy" answer, or a connection that failed or was reset).
#include "FrameIo.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

typedef std::chrono::steady_clock Clock;

struct Counts
{
    std::atomic<long> answered{0};
    std::atomic<long> refused{0};
};

void client(const std::string& path, Clock::time_point end, Counts* counts)
{
    const std::string request = FrameIo::frame("{\"cmd\":\"getStatus\"}");
    std::string answer;
    while (Clock::now() < end) {
        const int fd = FrameIo::connectUnix(path);
        const bool done = fd >= 0 && FrameIo::writeAll(fd, request) && FrameIo::readFrame(fd, &answer);
        if (fd >= 0)
            ::close(fd);
        if (done && answer == "{\"status\":1}")
            ++counts->answered;
        else
            ++counts->refused;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOCKET_PATH CLIENTS SECONDS\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const int clients = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);
    if (clients < 1 || clients > 4096 || seconds <= 0 || seconds > 600) {
        std::fprintf(stderr, "CLIENTS must be 1 to 4096 and SECONDS above 0 and at most 600\n");
        return 2;
    }
    Counts counts;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back(client, path, end, &counts);
    for (std::thread& thread : threads)
        thread.join();
    std::printf("%.0f %ld\n", double(counts.answered) / seconds, counts.refused.load());
    return 0;
}
