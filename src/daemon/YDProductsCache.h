#ifndef YDPRODUCTSCACHE_H
#define YDPRODUCTSCACHE_H

#include <QByteArray>
#include <functional>
#include <mutex>

// The last getProducts answer, kept until the registry changes; safe to use from many
// threads. A reader takes a ticket before it opens its snapshot of the registry and stores
// what it read under that ticket: a change committed in between voids the ticket, so an
// answer older than the last commit is never kept. Commits void the kept answer in the
// same critical section, so that no reader gets a kept answer older than one that any
// reader has read from the registry.
class YDProductsCache
{
public:
    struct Ticket
    {
        // The kept answer; null when there is none.
        QByteArray answer;
        unsigned long long generation;
    };

    Ticket lookup() const;
    // Keeps answer unless the registry changed since the ticket was taken.
    void store(const Ticket& ticket, const QByteArray& answer);
    // Runs commit, which makes a change of the registry lasting, and voids the kept answer.
    void commitChange(const std::function<void()>& commit);
    void invalidate();

private:
    // With the mutex held.
    void drop();

    mutable std::mutex _mutex;
    QByteArray _answer;
    unsigned long long _generation = 0;
};

#endif
