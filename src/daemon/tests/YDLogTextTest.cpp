/*
 * Checks that YDLogText::escaped turns control characters, DEL, backslashes and Unicode line
 * separators into visible escapes, keeps decodable UTF-8 letters, and shows invalid bytes as \x
 * escapes.
 */
#include "YDLogText.h"

#include <gtest/gtest.h>

TEST(YDLogTextTest, ControlCharactersAndBackslashesBecomeEscapes)
{
    const struct {
        QByteArray input;
        QString logged;
    } cases[] = {
        {"/shop@1.0", "/shop@1.0"},
        {"a\nb\r\tc", "a\\nb\\r\\tc"},
        {"\x1b[2K\x7f", "\\x1b[2K\\x7f"},
        {"back\\n", "back\\\\n"},
        {"B\xc3\xbcro \xe2\x80\xa8 \xc2\x85", QString::fromUtf8("B\xc3\xbcro \\u2028 \\x85")},
        // No UTF-8: odd bytes are shown, not decoded.
        {"L\xfc\n", "L\\xfc\\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.logged, YDLogText::escaped(c.input)) << c.input.toStdString();
    EXPECT_EQ("x\\u2029", YDLogText::escaped(QString("x") + QChar(0x2029)));
}
