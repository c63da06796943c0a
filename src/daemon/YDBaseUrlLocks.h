#ifndef YDBASEURLLOCKS_H
#define YDBASEURLLOCKS_H

#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <mutex>

// Lets commands on different applications run at the same time while commands on one
// application, or on base URLs whose directories nest (/apps and /apps/blog), wait for
// each other.
class YDBaseUrlLocks
{
public:
    typedef std::chrono::steady_clock Clock;

    // Held from construction to destruction.
    class Guard
    {
    public:
        Guard(YDBaseUrlLocks& locks, const QString& baseUrl) : _locks(locks), _baseUrl(baseUrl) {}
        ~Guard() { _locks.release(_baseUrl); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        YDBaseUrlLocks& _locks;
        QString _baseUrl;
    };

    // Waits until no command holds the base URL or one that nests with it; throws
    // YDDaemonError with YD_ERROR_TIMEOUT when the deadline passes first.
    [[nodiscard]] Guard lock(const QString& baseUrl, Clock::time_point deadline);

private:
    bool isFree(const QString& baseUrl) const;
    void release(const QString& baseUrl);

    std::mutex _mutex;
    std::condition_variable _released;
    QStringList _held;
};

#endif
