/*
 * Pins the wire format of YDWireContract: length-prefixed frames, quoted key prefixes, and the
 * quick check that tells a status envelope from other JSON answers by its first member alone.
 */
#include "YDWireContract.h"

#include <gtest/gtest.h>

TEST(WireContract, FramesCarryTheirByteLengthAColonAndThePayload)
{
    // The prefix counts bytes. The 19-byte payload gives "19:", the embedded NUL is kept and
    // counted in "3:", and one two-byte UTF-8 character counts 2.
    EXPECT_EQ("19:{\"cmd\":\"getStatus\"}", YDWireContract::frame("{\"cmd\":\"getStatus\"}"));
    EXPECT_EQ("0:", YDWireContract::frame(""));
    EXPECT_EQ(QByteArray("3:a\0b", 5), YDWireContract::frame(QByteArray("a\0b", 3)));
    EXPECT_EQ("2:\xc3\xbc", YDWireContract::frame("\xc3\xbc")); // bytes, not characters
    const QByteArray large(100000, 'x');
    EXPECT_EQ("100000:" + large, YDWireContract::frame(large));
}

TEST(WireContract, KeysAreQuotedNamesWithAColon)
{
    EXPECT_EQ("\"status\":", YDWireContract::key(YDWireContract::STATUS));
    EXPECT_EQ("\"lastUpdated\":", YDWireContract::key(YDWireContract::VERSION_LAST_UPDATED));
}

TEST(WireContract, AnEnvelopeIsToldByItsFirstMemberTheStatus)
{
    struct Case { const char* answer; bool envelope; };
    // Only space, tab, CR and LF may precede the brace and the name. The name must be exactly
    // "status" and the object's first member, so a status placed later does not count.
    const Case cases[] = {
        {"{\"status\":0,\"errorCode\":3,\"errorString\":\"down\"}", true},
        {"{\"status\":1}", true},
        {" \r\n\t{ \"status\"\t:\n1}", true},
        {"{\"status\":", true}, // the check reads no further; decoding finds the rest wrong
        {"{\"/shop\":{\"baseUrl\":\"/shop\",\"name\":\"Shop\",\"versions\":{}}}", false},
        {"{}", false},
        {"{\"errorCode\":3,\"errorString\":\"down\",\"status\":0}", false},
        {"{\"status \":0}", false},
        {"{\"Status\":0}", false},
        {"{\"statusX\":0}", false},
        {"{\"status\"", false},
        {"[{\"status\":0}]", false},
        {"\"status\":0", false},
        {"\f{\"status\":0}", false}, // a form feed is no JSON blank
        {"", false},
    };
    // The answer is streamed into a failing expectation to name the case.
    for (const Case& c : cases)
        EXPECT_EQ(c.envelope, YDWireContract::startsAsEnvelope(c.answer)) << c.answer;
}
