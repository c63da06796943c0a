#include "YDProductsCache.h"

// Answers are swapped in and out rather than assigned: the reference counts then change in
// inline code, where ThreadSanitizer sees them order the buffers' release between threads.
void YDProductsCache::drop()
{
    ++_generation;
    QByteArray dropped;
    _answer.swap(dropped);
}

YDProductsCache::Ticket YDProductsCache::lookup() const
{
    const std::lock_guard<std::mutex> lock(_mutex);
    return {_answer, _generation};
}

void YDProductsCache::store(const Ticket& ticket, const QByteArray& answer)
{
    const std::lock_guard<std::mutex> lock(_mutex);
    if (ticket.generation != _generation)
        return;
    QByteArray kept(answer);
    _answer.swap(kept);
}

void YDProductsCache::commitChange(const std::function<void()>& commit)
{
    const std::lock_guard<std::mutex> lock(_mutex);
    commit();
    drop();
}

void YDProductsCache::invalidate()
{
    const std::lock_guard<std::mutex> lock(_mutex);
    drop();
}
