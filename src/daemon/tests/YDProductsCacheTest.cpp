/*
 * Tests YDProductsCache's ticket scheme. lookup hands out a Ticket carrying the kept answer, which
 * is null when nothing is kept. store keeps an answer only while that ticket is still current.
 * invalidate or a commitChange whose function returns drops the answer, while a commitChange that
 * throws passes the exception on and keeps it.
 */
#include "YDProductsCache.h"

#include <gtest/gtest.h>
#include <stdexcept>

TEST(YDProductsCache, KeepsAnAnswerUntilTheNextChange)
{
    YDProductsCache cache;
    EXPECT_TRUE(cache.lookup().answer.isNull());
    cache.store(cache.lookup(), "{}");
    EXPECT_EQ("{}", cache.lookup().answer);
    cache.invalidate();
    EXPECT_TRUE(cache.lookup().answer.isNull());
}

// The answer was read before the change committed: keeping it would serve the state
// before the change from then on.
TEST(YDProductsCache, DropsAnAnswerReadUnderATicketThatAChangeVoided)
{
    YDProductsCache cache;
    const YDProductsCache::Ticket ticket = cache.lookup();
    cache.invalidate();
    cache.store(ticket, "{\"old\":1}");
    EXPECT_TRUE(cache.lookup().answer.isNull());
    cache.store(cache.lookup(), "{\"new\":1}");
    EXPECT_EQ("{\"new\":1}", cache.lookup().answer);
}

TEST(YDProductsCache, ACommitVoidsTheKeptAnswerUnlessItFails)
{
    YDProductsCache cache;
    cache.store(cache.lookup(), "{}");
    // The function's exception reaches the caller unchanged, and the answer stored before survives
    // it.
    EXPECT_THROW(cache.commitChange([] { throw std::runtime_error("database is locked"); }), std::runtime_error);
    EXPECT_EQ("{}", cache.lookup().answer);
    bool committed = false;
    cache.commitChange([&] { committed = true; });
    EXPECT_TRUE(committed);
    EXPECT_TRUE(cache.lookup().answer.isNull());
}
