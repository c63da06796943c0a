/*
 * Checks the event-driven JSON parser through RecordingParser, which turns each callback into a
 * short text such as "long:5" or "key:a". The helper run parses a copy of the text held in an
 * ExactBuffer and catches only JsonException. It collects the events, the buffer bytes afterwards
 * and whether every delivered text was NUL-terminated. parsed and expectFailure wrap run for the
 * usual success and failure checks. The tests cover whitespace, top-level scalars, syntax errors,
 * the nesting limit of 19, 32-bit integers, in-place unescaping, raw member values through
 * useAsJson, and reuse of one parser.
 */
#include "JsonException.h"
#include "RecordingParser.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

typedef std::vector<std::string> Events;

// Everything one parse leaves behind. ok stays false when a JsonException was caught, while
// events, buffer and textsTerminated are filled either way, so a failed parse can still be
// examined.
struct Outcome
{
    bool ok = false;
    std::string message;
    Events events;
    std::string buffer; // the buffer after the parse
    bool textsTerminated = true;
};

// rawKey is set on the parser before parsing, so the named member's value arrives as one string of
// JSON text. Only JsonException is caught here; any other exception reaches the test.
Outcome run(const std::string& text, bool phpCompatible = false, const std::string& rawKey = std::string())
{
    RecordingParser parser(phpCompatible);
    parser.rawKey = rawKey;
    // The block holds exactly the text, so the sanitizer catches a read past the end. The parser
    // writes into this block, which is why its contents are read back afterwards.
    ExactBuffer buffer(text);
    Outcome outcome;
    try {
        parser.parse(buffer.data(), buffer.size());
        outcome.ok = true;
    } catch (const JsonException& e) {
        outcome.message = e.what();
    }
    // These are copied after the try, so the events delivered before a failure are kept; the
    // trailing-garbage and depth tests rely on this.
    outcome.events = parser.events;
    outcome.buffer = buffer.contents();
    outcome.textsTerminated = parser.textsTerminated;
    return outcome;
}

// The events are returned even when the expectations fail, so the caller's comparison still shows
// what was produced.
Events parsed(const std::string& text, bool phpCompatible = false, const std::string& rawKey = std::string())
{
    Outcome outcome = run(text, phpCompatible, rawKey);
    EXPECT_TRUE(outcome.ok) << "input: " << text;
    EXPECT_TRUE(outcome.textsTerminated) << "input: " << text;
    return outcome.events;
}

// The message is compared only when parsing failed, so an unexpected success is reported once
// rather than twice.
void expectFailure(const std::string& text, bool phpCompatible = false)
{
    Outcome outcome = run(text, phpCompatible);
    EXPECT_FALSE(outcome.ok) << "input: " << text;
    if (!outcome.ok) {
        EXPECT_EQ("Failed to parse JSON", outcome.message) << "input: " << text;
    }
}

} // namespace

// A document with no value fails. The vertical tab is not taken as whitespace, so "\v[]" fails,
// while space, tab, newline, form feed and carriage return around [] are accepted.
TEST(JsonParser, EmptyOrBlankInputFails)
{
    for (const char* text : {"", " ", " \t\n\f\r ", "\v[]"})
        expectFailure(text);
    EXPECT_TRUE(run(" \t\n\f\r[]\r\f\n\t ").ok);
}

// Without phpCompatible, only an object or array may stand at the top level. With it, a lone
// scalar parses whether or not whitespace surrounds it, but a second value after it still fails.
TEST(JsonParser, TopLevelScalarsOnlyInPhpCompatibleMode)
{
    for (const char* text : {"5", "\"s\"", "true", "null", "1.5"})
        expectFailure(text, false);

    EXPECT_EQ(Events({"long:5"}), parsed("5", true));
    EXPECT_EQ(Events({"string:s"}), parsed(" \"s\" ", true));
    EXPECT_EQ(Events({"false"}), parsed("false", true));
    EXPECT_EQ(Events({"double:-0.25"}), parsed("-0.25", true));
    expectFailure("5 5", true);
}

// A key arrives as its own event before its value, and whitespace around colons and commas
// produces no events.
TEST(JsonParser, ReportsEventsInDocumentOrder)
{
    EXPECT_EQ(Events({"{", "key:a", "[", "long:1", "string:x", "null", "true", "false", "]", "key:b", "{", "}",
                      "key:c", "[", "]", "}"}),
              parsed("{ \"a\" : [1, \"x\", null, true, false] , \"b\":{}, \"c\":[ ] }"));
}

// All of the document's events are delivered before the trailing x is found, so a caller sees the
// complete tree and then the failure.
TEST(JsonParser, TrailingGarbageFailsAfterTheDocumentsEvents)
{
    EXPECT_EQ(Events({"[", "long:1", "long:2", "]"}), parsed("[1,2]  \n"));

    Outcome outcome = run("[1,2] x");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(Events({"[", "long:1", "long:2", "]"}), outcome.events);
}

// Each text breaks one rule: an unclosed container, a stray or missing comma, an unquoted or
// single-quoted name, a misspelled or capitalised literal, or a vertical tab used as a separator.
TEST(JsonParser, SyntaxErrorsFail)
{
    for (const char* text : {"[", "[1", "[1,", "[1,]", "[,1]", "[1 2]", "{", "{\"a\"", "{\"a\":", "{\"a\":1",
                             "{\"a\" 1}", "{a:1}", "{\"a\":1,}", "{,}", "[]]", "{}}", "]", "[\"abc]", "['a']",
                             "[tru]", "[truex]", "[nul]", "[fals]", "[True]", "[1,\v2]", "{\"a\":1 \"b\":2}"})
        expectFailure(text);
}

// In phpCompatible mode a literal may be the whole document, so each of these texts hits the end
// of input mid-word and must fail without reading past the buffer.
TEST(JsonParser, LiteralCutShortByTheEndOfInputFails)
{
    for (const char* text : {"tru", "t", "fals", "nul", "n"})
        expectFailure(text, true);
}

// The most containers open at once is 19, with objects and arrays counted alike (10 + 9). At 20
// the parse fails as the twentieth one opens, after its "[" event was delivered, which is why 20
// events are recorded.
TEST(JsonParser, NestingDepthIsLimitedTo19)
{
    EXPECT_TRUE(run(nested(19, "[", "]")).ok);
    EXPECT_TRUE(run(nested(10, "{\"k\":", "}", nested(9, "[", "]"))).ok);

    Outcome tooDeep = run(nested(20, "[", "]"));
    EXPECT_FALSE(tooDeep.ok);
    EXPECT_EQ(Events(20, "["), tooDeep.events);

    EXPECT_FALSE(run(nested(10, "{\"k\":", "}", nested(10, "[", "]"))).ok);
    // Depth is about containers open at once, not their total number.
    EXPECT_TRUE(run("[" + nested(19 - 1, "[", "]") + "," + nested(19 - 1, "[", "]") + "]").ok);
}

TEST(JsonParser, IntegersAre32BitAndDecimalsAreDoubles)
{
    struct Case { const char* text; const char* event; };
    // The integer range is that of a signed 32-bit int. A fraction or an exponent makes a double
    // even for a whole value, so 1e3 gives 1000 and 2147483648.0 escapes the integer limit; 1e400
    // becomes inf instead of failing.
    const Case cases[] = {
        {"2147483647", "long:2147483647"},
        {"-2147483648", "long:-2147483648"},
        {"0", "long:0"},
        {"-0", "long:0"},
        {"-", "long:0"},
        {"2147483648.0", "double:2147483648"},
        {"99999999999.5", "double:99999999999.5"},
        {"1e3", "double:1000"},
        {"1E+2", "double:100"},
        {"-12.5e-1", "double:-1.25"},
        {"0.5", "double:0.5"},
        {"1e400", "double:inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Events({"[", c.event, "]"}), parsed(std::string("[") + c.text + "]")) << c.text;

    // An integer beyond 32 bits fails instead of becoming a double. Leading zeros, a leading plus,
    // a bare or trailing point, an empty exponent and hex all fail too.
    for (const char* text : {"2147483648", "-2147483649", "3000000000", "12345678901", "00000000000000000001",
                             "1.", "1e", "1e+", ".5", "01", "+1", "--1", "1.e3", "0x10", "-a"})
        expectFailure(std::string("[") + text + "]");
}

// Each escaped text is wrapped in [" and "], so its unescaped bytes must begin at offset 2 of the
// buffer.
TEST(JsonParser, UnescapesInPlace)
{
    struct Case { const char* escaped; std::string bytes; };
    const Case cases[] = {
        {R"(\"\\\/)", "\"\\/"},
        {R"(\b\f\n\r\t)", "\b\f\n\r\t"},
        {R"(\u0041\u00e9\u00E9\u20ac)", "A\xc3\xa9\xc3\xa9\xe2\x82\xac"},
        {R"(\u07FF\u0800\uFFFF)", "\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf"},
        {R"(\ud83d\ude00)", "\xf0\x9f\x98\x80"},
        {R"(\uDBFF\uDFFF)", "\xf4\x8f\xbf\xbf"},
        {R"(\uD83D)", "\xed\xa0\xbd"},
        {R"(\uDE00)", "\xed\xb8\x80"},
        {R"(\uDE00\uD83D)", "\xed\xb8\x80\xed\xa0\xbd"},
        {R"(\uD83Dx\uDE00)", "\xed\xa0\xbdx\xed\xb8\x80"},
        {R"(\uD83D\uD83D\uDE00)", "\xed\xa0\xbd\xf0\x9f\x98\x80"},
        {"caf\xc3\xa9 \x7f", "caf\xc3\xa9 \x7f"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("[\"") + c.escaped + "\"]";
        Outcome outcome = run(text);
        ASSERT_TRUE(outcome.ok) << text;
        EXPECT_EQ(Events({"[", "string:" + c.bytes, "]"}), outcome.events) << text;
        EXPECT_TRUE(outcome.textsTerminated) << text;
        // The unescaped text and its NUL replace the escaped text where it stood.
        EXPECT_EQ(c.bytes + '\0', outcome.buffer.substr(2, c.bytes.size() + 1)) << text;
    }
}

TEST(JsonParser, EscapedNulIsPassedWithItsLength)
{
    EXPECT_EQ(Events({"[", std::string("string:a\0b", 10), "]"}), parsed(R"(["a\u0000b"])"));
}

TEST(JsonParser, BadEscapesAndRawControlCharactersFail)
{
    // Unknown or short escapes fail, and so does a backslash that swallows the closing quote. Raw
    // bytes below 0x20 fail as well, including a raw NUL, which is built with an explicit length
    // of 7 so the text is not cut at it.
    for (const char* escaped : {"\\x", "\\u12", "\\u12G4", "\\U0041", "\\", "\\u", "\\u00e", "a\tb", "a\nb",
                                "\x1f"})
        expectFailure(std::string("[\"") + escaped + "\"]");
    expectFailure(std::string("[\"a\0b\"]", 7));
}

// String text is scanned several bytes at a time: the first quote, escape or control
// character must be found wherever it stands, and no byte next to it, nor one with the
// high bit set, taken for one.
TEST(JsonParser, StringEndsAndEscapesAreFoundAtEveryPosition)
{
    // Plain bytes, DEL, high-bit bytes and JSON punctuation are mixed here, so each split position
    // puts the delimiter at a different offset within the multi-byte scan.
    const std::string filler = "#!] \x7f\x80\xff]a[\xdc\xa2#!~\xe0\x9f!";
    // position runs up to and including filler.size(), so both an empty before and an empty after
    // are tried.
    for (size_t position = 0; position <= filler.size(); ++position) {
        const std::string before = filler.substr(0, position);
        const std::string after = filler.substr(position);
        EXPECT_EQ(Events({"[", "string:" + before, "string:" + after, "]"}),
                  parsed("[\"" + before + "\",\"" + after + "\"]"))
            << position;
        // The \n and \" escapes at the split point shorten the text in place, so every later byte
        // must be moved back correctly.
        EXPECT_EQ(Events({"[", "string:" + before + "\n" + after + "\"", "]"}),
                  parsed("[\"" + before + "\\n" + after + "\\\"\"]"))
            << position;
        expectFailure("[\"" + before + "\x1f" + after + "\"]");
        expectFailure("[\"" + before + "\\x" + after + "\"]");
    }
}

TEST(JsonParser, KeysAreUnescapedLikeStrings)
{
    EXPECT_EQ(Events({"{", "key:a\"b\xc3\xa9", "long:1", "}"}), parsed(R"({"a\"b\u00e9":1})"));
}

// With rawKey "a", the whole value of a comes as one string event holding its JSON text, with no
// events for its inside, and b is parsed as usual.
TEST(JsonParser, RawModeDeliversOneMemberValueAsText)
{
    const std::string text = R"({"a":{"x":[1,2]},"b":3})";
    Outcome outcome = run(text, false, "a");
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(Events({"{", "key:a", R"(string:{"x":[1,2]})", "key:b", "long:3", "}"}), outcome.events);
    // The raw text is terminated over the comma that followed it.
    EXPECT_EQ(std::string("{\"a\0:{\"x\":[1,2]}\0\"b\0:3}", 23), outcome.buffer);
}

TEST(JsonParser, RawModeKeepsEscapesAndTerminatesAfterTheSeparatorIsRead)
{
    struct Case { std::string text; Events events; std::string buffer; };
    // The raw text keeps its escapes and inner spacing as written. The NUL goes on the byte after
    // the value only once that byte has been read, so the space, comma or } it overwrites still
    // takes effect; in the 12-byte second case the final } becomes the NUL.
    const Case cases[] = {
        {R"({"a" : "q\"\u00e9" })", {"{", "key:a", R"(string:"q\"\u00e9")", "}"},
         std::string("{\"a\0 : \"q\\\"\\u00e9\"\0}", 20)},
        {R"({"a":-1.5e3})", {"{", "key:a", "string:-1.5e3", "}"}, std::string("{\"a\0:-1.5e3\0", 12)},
        {R"({"a":[true,null,"s"],"z":"v"})", {"{", "key:a", R"(string:[true,null,"s"])", "key:z", "string:v", "}"},
         std::string("{\"a\0:[true,null,\"s\"]\0\"z\0:\"v\0}", 29)},
    };
    for (const Case& c : cases) {
        Outcome outcome = run(c.text, false, "a");
        ASSERT_TRUE(outcome.ok) << c.text;
        EXPECT_EQ(c.events, outcome.events) << c.text;
        EXPECT_EQ(c.buffer, outcome.buffer) << c.text;
    }
}

TEST(JsonParser, RawValuesAreCheckedAndDepthLimited)
{
    // A raw value is still fully checked: each bad value fails the whole document, even though its
    // text would have been passed on unparsed.
    for (const char* value : {"[1,]", "{\"k\" 1}", "2147483648", "\"a\tb\"", "\"\\x\"", "tru", "[1 2]"}) {
        Outcome outcome = run(std::string("{\"a\":") + value + "}", false, "a");
        EXPECT_FALSE(outcome.ok) << value;
    }
    // The raw value's containers count on top of the enclosing object.
    EXPECT_TRUE(run("{\"a\":" + nested(18, "[", "]") + "}", false, "a").ok);
    // 18 nested arrays plus the enclosing object make 19 open containers; one more fails. The very
    // deep case also fails instead of being passed through as text.
    EXPECT_FALSE(run("{\"a\":" + nested(19, "[", "]") + "}", false, "a").ok);
    EXPECT_FALSE(run("{\"a\":" + nested(100000, "[", "]") + "}", false, "a").ok);
}

// One parser goes through a success, a failure at depth 25, exactly 19 levels and another success.
// The final events and a last 19-deep parse show that the failure left no depth behind. events is
// cleared by the test each time, because RecordingParser only appends.
TEST(JsonParser, ParserIsReusableAfterSuccessAndFailure)
{
    RecordingParser parser;
    const std::string deep = nested(19, "[", "]");
    for (const std::string& text : {std::string("[1]"), nested(25, "[", "]"), deep, std::string("[1]")}) {
        ExactBuffer buffer(text);
        parser.events.clear();
        try {
            parser.parse(buffer.data(), buffer.size());
        } catch (const JsonException&) {
        }
    }
    EXPECT_EQ(Events({"[", "long:1", "]"}), parser.events);

    ExactBuffer buffer(deep);
    parser.events.clear();
    EXPECT_NO_THROW(parser.parse(buffer.data(), buffer.size()));
}

// An exception thrown by a callback leaves parse with its own type and is not turned into a
// JsonException.
TEST(JsonParser, ExceptionsOfCallbacksPassThrough)
{
    struct ThrowingParser : JsonParser {
        ThrowingParser() : JsonParser(false) {}
        void onLong(long) override { throw std::runtime_error("from callback"); }
    } parser;
    ExactBuffer buffer("[1]");
    EXPECT_THROW(parser.parse(buffer.data(), buffer.size()), std::runtime_error);
}
