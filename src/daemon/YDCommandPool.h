#ifndef YDCOMMANDPOOL_H
#define YDCOMMANDPOOL_H

#include "YDClientIdentity.h"
#include "YDDaemonCommands.h"

#include <QByteArray>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Runs the commands that may wait (for the registry, or for each other) on a fixed set of
// threads, so that the thread serving the sockets never waits for them. When answers are
// ready, notifier() becomes readable and takeAnswers() collects them.
class YDCommandPool
{
public:
    // A request, read once, and then its answer, with the client it belongs to.
    struct Job
    {
        int client;
        YDDaemonCommands::Request request;
        QByteArray answer;
        std::chrono::steady_clock::time_point arrived;
        YDClientIdentity sender;
    };

    // Throws YException when the threads cannot be started.
    YDCommandPool(YDDaemonCommands& commands, int threads);
    // Runs what was submitted to its end before the threads stop.
    ~YDCommandPool();
    YDCommandPool(const YDCommandPool&) = delete;
    YDCommandPool& operator=(const YDCommandPool&) = delete;

    // sender is unknown for a TCP peer.
    void submit(int client, const YDDaemonCommands::Request& request, const YDClientIdentity& sender);
    int notifier() const { return _notifier; }
    std::vector<Job> takeAnswers();

private:
    void work();
    void stopThreads();

    YDDaemonCommands& _commands;
    int _notifier;
    std::mutex _mutex;
    std::condition_variable _submitted;
    std::deque<Job> _requests;
    std::vector<Job> _answers;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

#endif
