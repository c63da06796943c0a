#include "YDProductsCache.h"

YDProductsCache::Ticket YDProductsCache::lookup() const
{
    const std::lock_guard<std::mutex> lock(_mutex);
    return {_answer, _generation};
}

void YDProductsCache::store(const Ticket& ticket, const QByteArray& answer)
{
    const std::lock_guard<std::mutex> lock(_mutex);
    if (ticket.generation == _generation)
        _answer = answer;
}

void YDProductsCache::commitChange(const std::function<void()>& commit)
{
    const std::lock_guard<std::mutex> lock(_mutex);
    commit();
    ++_generation;
    _answer = QByteArray();
}

void YDProductsCache::invalidate()
{
    const std::lock_guard<std::mutex> lock(_mutex);
    ++_generation;
    _answer = QByteArray();
}
