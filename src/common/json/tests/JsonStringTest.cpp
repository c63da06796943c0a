#include "JsonString.h"

#include <gtest/gtest.h>

TEST(JsonString, EscapesWhatJsonRequiresPlusTheSolidus)
{
    struct Case { QString input; QString expected; };
    const Case cases[] = {
        {QString(), QStringLiteral("\"\"")},
        {QStringLiteral("a/b"), QStringLiteral("\"a\\/b\"")},
        {QStringLiteral("q\"b\\"), QStringLiteral("\"q\\\"b\\\\\"")},
        {QStringLiteral("\n\r\t\f\b"), QStringLiteral("\"\\n\\r\\t\\f\\b\"")},
        {QString(QChar(0x1B)) + QChar(0x01) + QChar(0x1F), QStringLiteral("\"\\u001B\\u0001\\u001F\"")},
        {QString(QChar(0)), QStringLiteral("\"\\u0000\"")},
        {QString(QChar(0x7F)) + QChar(0x20), QString("\"") + QChar(0x7F) + " \""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, jsonString(c.input)) << c.input.toStdString();
}

TEST(JsonString, KeepsNonAsciiAndSurrogatesUnescaped)
{
    // é and the emoji pass through unescaped, so the UTF-8 of the result holds the same bytes
    // inside the quotes.
    QString input = QString::fromUtf8("\xc3\xa9\xf0\x9f\x98\x80");
    QString literal = jsonString(input);
    EXPECT_EQ(QByteArray("\"\xc3\xa9\xf0\x9f\x98\x80\""), literal.toUtf8());
}

TEST(JsonAsciiString, EscapesEverythingOutsideAsciiButNotTheSolidus)
{
    struct Case { QString input; QByteArray expected; };
    // The second case shows that a quote in the input cannot end the string early and inject
    // another member.
    const Case cases[] = {
        {QStringLiteral("/shop"), "\"/shop\""},
        {QStringLiteral("a\",\"cmd\":\"remove"), "\"a\\\",\\\"cmd\\\":\\\"remove\""},
        {QStringLiteral("back\\slash\ttab"), "\"back\\\\slash\\ttab\""},
        {QString(QChar(0x01)) + QChar(0x7F), "\"\\u0001\\u007F\""},
        {QString::fromUtf8("B\xc3\xbcro \xf0\x9f\x98\x80"), "\"B\\u00FCro \\uD83D\\uDE00\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, jsonAsciiString(c.input).toLatin1()) << c.input.toStdString();
}

// Every byte alone and between plain runs gives the bytes of the QString literal, within
// the room promised.
TEST(WriteJsonString, WritesTheUtf8OfTheLiteralOfEveryLatin1Text)
{
    // The buffer is allocated at exactly jsonStringMaxSize and then truncated to the end pointer
    // that writeJsonString returns.
    const auto written = [](const QByteArray& text) {
        QByteArray json(jsonStringMaxSize(text.size()), Qt::Uninitialized);
        json.truncate(writeJsonString(json.data(), QLatin1StringView(text)) - json.constData());
        return json;
    };
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte) {
        const QByteArray text = "ab" + QByteArray(1, char(byte)) + "cd";
        all += text;
        EXPECT_EQ(jsonString(QString(QLatin1StringView(text))).toUtf8(), written(text)) << byte;
    }
    EXPECT_EQ(jsonString(QString(QLatin1StringView(all))).toUtf8(), written(all));
    EXPECT_EQ("\"\"", written(QByteArray()));
    const QByteArray controls(5, '\x01');
    EXPECT_EQ(jsonStringMaxSize(controls.size()), written(controls).size());
}
