/*
 * Tests YException::what(): the bare message when no file and line are given, a "file:line
 * message" prefix added once and kept by copies, and Latin-1 bytes for non-ASCII text.
 */
#include "YException.h"

#include <gtest/gtest.h>

TEST(YException, WhatIsTheBareMessageWithoutLocation)
{
    YException e("plain message");
    EXPECT_STREQ("plain message", e.what());
    EXPECT_EQ(nullptr, e.getFile());
    EXPECT_EQ(0u, e.getLine());
}

TEST(YException, WhatIsPrefixedWithLocationOnceAndCached)
{
    YException e(QString("m"), "f", 12);
    EXPECT_STREQ("f:12 m", e.what());
    EXPECT_STREQ("f:12 m", e.what()); // a second call must not prefix again
    YException copy(e);
    EXPECT_STREQ("f:12 m", copy.what());
}

TEST(YException, MessageIsLatin1)
{
    YException e(QString::fromUtf8("caf\xc3\xa9"));
    EXPECT_STREQ("caf\xe9", e.what());
}
