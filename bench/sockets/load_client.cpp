// Concurrent clients of one daemon: CLIENTS threads, each making one exchange after the
// other (connect, send the framed request, read the framed answer, close) for SECONDS.
//
//   bench-load-client SOCKET_PATH REQUEST_PAYLOAD CLIENTS SECONDS
//
// Prints "<exchanges per second> <failed exchanges>". An exchange fails when the connection
// is refused or cut, or when the answer is not a success ("status":1), as a busy answer is
// not; only exchanges that end inside the window count. Loopback only, bounded in time.
#include "FrameIo.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Tally {
    long done = 0;
    long failed = 0;
};

bool exchange(const std::string& path, const std::string& framedRequest, std::string* answer)
{
    return FrameIo::exchange(path, framedRequest, answer) && answer->find("\"status\":1") != std::string::npos;
}

void client(const std::string& path, const std::string& framedRequest, Clock::time_point start,
            Clock::time_point end, Tally* tally)
{
    std::this_thread::sleep_until(start);
    std::string answer;
    while (Clock::now() < end) {
        const bool ok = exchange(path, framedRequest, &answer);
        if (Clock::now() >= end)
            break;
        ++(ok ? tally->done : tally->failed);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 || std::atoi(argv[3]) < 1 || std::atof(argv[4]) <= 0) {
        std::fprintf(stderr, "usage: %s SOCKET_PATH REQUEST_PAYLOAD CLIENTS SECONDS\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const std::string framedRequest = FrameIo::frame(argv[2]);
    const int clients = std::atoi(argv[3]);
    const std::chrono::duration<double> window(std::atof(argv[4]));

    // Every thread starts once all exist, so that the window sees all of them at work.
    const Clock::time_point start = Clock::now() + std::chrono::milliseconds(100 + clients);
    const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(window);
    std::vector<Tally> tallies(static_cast<size_t>(clients));
    std::vector<std::thread> threads;
    threads.reserve(size_t(clients));
    for (int i = 0; i < clients; ++i)
        threads.emplace_back(client, path, framedRequest, start, end, &tallies[size_t(i)]);
    for (std::thread& thread : threads)
        thread.join();

    Tally total;
    for (const Tally& tally : tallies) {
        total.done += tally.done;
        total.failed += tally.failed;
    }
    std::printf("%.0f %ld\n", double(total.done) / window.count(), total.failed);
    return total.done > 0 ? 0 : 1;
}
