#include "YDCommandPool.h"

#include "YDDaemonCommands.h"
#include "YException.h"

#include <cerrno>
#include <cstring>
#include <malloc.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace {

// Freed memory the process may keep for later commands.
const size_t FREE_MEMORY_KEPT = 32 * 1024 * 1024;

// A command that read a large package leaves what it freed in its thread's malloc arena:
// glibc gives back only the top of an arena, and each pool thread has an arena of its own,
// so a few large stages kept hundreds of megabytes. Beyond FREE_MEMORY_KEPT it goes back.
void giveBackFreedMemory()
{
    if (mallinfo2().fordblks > FREE_MEMORY_KEPT)
        malloc_trim(0);
}

} // namespace

YDCommandPool::YDCommandPool(YDDaemonCommands& commands, int threads)
    : _commands(commands), _notifier(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (_notifier < 0)
        throw YException(QString("Unable to create an event descriptor. %1").arg(QString::fromLocal8Bit(strerror(errno))));
    try {
        for (int i = 0; i < threads; ++i)
            _threads.emplace_back(&YDCommandPool::work, this);
    } catch (const std::system_error& e) {
        stopThreads();
        ::close(_notifier);
        throw YException(QString("Unable to start the command threads. %1").arg(QLatin1String(e.what())));
    }
}

YDCommandPool::~YDCommandPool()
{
    stopThreads();
    ::close(_notifier);
}

void YDCommandPool::stopThreads()
{
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _submitted.notify_all();
    for (std::thread& thread : _threads)
        thread.join();
    _threads.clear();
}

void YDCommandPool::submit(int client, const YDDaemonCommands::Request& request, const YDClientIdentity& sender)
{
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _requests.push_back({client, request, QByteArray(), std::chrono::steady_clock::now(), sender});
    }
    _submitted.notify_one();
}

std::vector<YDCommandPool::Job> YDCommandPool::takeAnswers()
{
    uint64_t count;
    [[maybe_unused]] const ssize_t got = ::read(_notifier, &count, sizeof count);
    std::vector<Job> answers;
    const std::lock_guard<std::mutex> lock(_mutex);
    answers.swap(_answers);
    return answers;
}

void YDCommandPool::work()
{
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _submitted.wait(lock, [this] { return _stopping || !_requests.empty(); });
        if (_requests.empty())
            return;
        Job job = std::move(_requests.front());
        _requests.pop_front();
        lock.unlock();
        job.answer = _commands.answer(job.request, job.arrived, job.sender);
        const bool changed = job.request.kind() == YDDaemonCommands::CHANGE;
        lock.lock();
        _answers.push_back(std::move(job));
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(_notifier, &one, sizeof one);
        // Only changes read packages; asking malloc costs tens of microseconds, so reads
        // do not ask, and a change asks once its answer is on its way.
        if (changed) {
            lock.unlock();
            giveBackFreedMemory();
            lock.lock();
        }
    }
}
