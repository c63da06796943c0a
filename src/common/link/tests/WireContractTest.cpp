#include "YDWireContract.h"

#include <gtest/gtest.h>

TEST(WireContract, FramesCarryTheirByteLengthAColonAndThePayload)
{
    EXPECT_EQ("19:{\"cmd\":\"getStatus\"}", YDWireContract::frame("{\"cmd\":\"getStatus\"}"));
    EXPECT_EQ("0:", YDWireContract::frame(""));
    EXPECT_EQ(QByteArray("3:a\0b", 5), YDWireContract::frame(QByteArray("a\0b", 3)));
    EXPECT_EQ("2:\xc3\xbc", YDWireContract::frame("\xc3\xbc")); // bytes, not characters
    const QByteArray large(100000, 'x');
    EXPECT_EQ("100000:" + large, YDWireContract::frame(large));
}
