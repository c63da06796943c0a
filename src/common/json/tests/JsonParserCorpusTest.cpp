// Runs the parsers of the toolkit over a corpus of valid and invalid documents, their
// truncations and single-byte corruptions. Each input must either parse or throw
// JsonException, and the event, raw and value-tree parsers must agree on which; the
// address sanitizer build of this test catches any out-of-bounds access on the way.
#include "JsonException.h"
#include "RecordingParser.h"
#include "YDJsonParser.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Valid documents with an object or an array at the top level.
std::vector<std::string> validDocuments()
{
    // A lone minus, as in "-]", reads as 0, so that document belongs here. Numbers written with a
    // fraction or an exponent are doubles, so they escape the 32-bit integer limit, and 1e400 is
    // accepted.
    return {
        "{}",
        "[]",
        "[\"\"]",
        R"(["\"","\\","\/","\b","\f","\n","\r","\t"])",
        R"(["\u0000","\u001f","\u0041","\u00e9","\u07ff","\u0800","\uffff","\uFFFF"])",
        R"(["\ud83d\ude00","\uD83D","\uDE00","\uDE00\uD83D","x\uDBFF\uDFFFy"])",
        "[\"caf\xc3\xa9\",\"\xf0\x9f\x98\x80\",\"\x7f\x80\xff\"]",
        "[true,false,null]",
        " [ true , false , null ] ",
        "[0,-0,1,-1,2147483647,-2147483648,1999999999,-]",
        "[0.0,-0.5,1e0,1E+9,1e-9,2147483648.0,-2147483649.5,1e400,-1e400,1e-400,123456789012345678901.0]",
        R"({"a":"s","b":1,"c":["x","y"],"d":{"e":"f","g":"h"}})",
        R"({"a":null,"b":true,"c":false,"d":1.5,"e":"after"})",
        R"({"nested":{"deeper":{"deepest":"v"},"k":"w"}})",
        R"({"list":[1,"s",[2,[3]],{"k":[]}],"n":-7})",
        R"({"\u00e9\"key":"v","":""})",
        nested(19, "[", "]"),
        nested(19, "{\"k\":", "}", "1"),
        "\t\n\f\r{ \"a\" : [ 1 , 2 ] }\r\n",
    };
}

std::vector<std::string> invalidDocuments()
{
    // "1" and "\"s\"" fail only because these parsers are not in PHP mode. "[\v1]" fails because
    // vertical tab is not JSON white space. The std::string forms give their lengths so that the
    // embedded NUL is kept.
    return {
        "", " ", "x", "1", "\"s\"", "tru", "[", "]", "{", "}", "[}", "{]", "[1,]", "[,]", "{,}", "{\"a\"}",
        "{\"a\":}", "{\"a\" 1}", "{'a':1}", "[\"\\x\"]", "[\"\\u12\"]", "[\"\\uzzzz\"]", "[\"a\tb\"]",
        "[\"a\nb\"]", "[01]", "[+1]", "[1.]", "[.1]", "[1e]", "[1e+]", "[2147483648]", "[-2147483649]",
        "[12345678901]", "[truee]", "[nulll]", "[NaN]", "[Infinity]", "[1] [2]", "[1]x",
        std::string("[\"a\0\"]", 6), std::string("[1,\0]", 5), "[\v1]", nested(20, "[", "]"),
        nested(1000, "[", "]"), nested(1000, "{\"a\":", "}"),
    };
}

// Only JsonException counts as a failure; any other exception escapes to the test.
bool parses(JsonParser& parser, const std::string& text)
{
    ExactBuffer buffer(text);
    try {
        parser.parse(buffer.data(), buffer.size());
        return true;
    } catch (const JsonException&) {
        return false;
    }
}

bool balanced(const std::vector<std::string>& events)
{
    // Counts each opening and closing event string separately.
    auto count = [&events](const char* event) { return std::count(events.begin(), events.end(), event); };
    return count("[") == count("]") && count("{") == count("}");
}

// Whether the document parses, after checking that every parser and mode agrees on it
// and that a successful parse left consistent events.
bool checkedParse(const std::string& text)
{
    RecordingParser events(false);
    RecordingParser raw(false);
    raw.allRaw = true;
    RecordingParser php(true);
    YDJsonParser tree;

    // The event parser's answer is the reference the other parsers must match.
    const bool ok = parses(events, text);
    EXPECT_EQ(ok, parses(raw, text)) << text;
    EXPECT_EQ(ok, parses(tree, text)) << text;
    if (ok) {
        // PHP mode is checked only on success: it also accepts scalar top levels, so a strict
        // failure says nothing about it.
        EXPECT_TRUE(parses(php, text)) << text;
        EXPECT_TRUE(balanced(events.events)) << text;
        EXPECT_TRUE(events.textsTerminated) << text;
        EXPECT_TRUE(raw.textsTerminated) << text;
    }
    return ok;
}

} // namespace

TEST(JsonParserCorpus, ValidDocumentsParse)
{
    for (const std::string& text : validDocuments())
        EXPECT_TRUE(checkedParse(text)) << text;
}

TEST(JsonParserCorpus, InvalidDocumentsFail)
{
    for (const std::string& text : invalidDocuments())
        EXPECT_FALSE(checkedParse(text)) << text;
}

TEST(JsonParserCorpus, EveryTruncationOfAValidDocumentFails)
{
    for (const std::string& text : validDocuments()) {
        // The last non-blank byte is never kept, so every prefix drops at least the closing
        // bracket. For "{}", lastByte is 1 and the prefixes are "" and "{". Trailing blanks are
        // left out because removing them would still parse.
        const size_t lastByte = text.find_last_not_of(" \t\n\f\r");
        for (size_t length = 0; length <= lastByte; ++length)
            EXPECT_FALSE(checkedParse(text.substr(0, length))) << text.substr(0, length);
    }
}

TEST(JsonParserCorpus, ScalarTruncationsInPhpMode)
{
    struct Case { std::string text; std::vector<size_t> parsingLengths; };
    // Each case lists every prefix length that must parse. For "-1.5e+10": 1 is the lone minus,
    // read as 0, then 2, 4, 7 and 8. Lengths 3, 5 and 6 end in ".", "e" or "+" and lack the digit
    // that must follow.
    const Case cases[] = {
        {"true", {4}},
        {"false", {5}},
        {"null", {4}},
        {R"("\ud83d\ude00\n")", {16}},
        {"-2147483648", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, // a lone minus reads as 0
        {"-1.5e+10", {1, 2, 4, 7, 8}},
    };
    for (const Case& c : cases) {
        std::vector<size_t> parsingLengths;
        // Length 0 is included, and the empty input must fail.
        for (size_t length = 0; length <= c.text.size(); ++length) {
            RecordingParser parser(true);
            if (parses(parser, c.text.substr(0, length)))
                parsingLengths.push_back(length);
        }
        EXPECT_EQ(c.parsingLengths, parsingLengths) << c.text;
    }
}

TEST(JsonParserCorpus, SingleByteCorruptionsFailOrParseConsistently)
{
    const char replacements[] = {'"', '\\', '[', ']', '{', '}', ',', ':', '0', '9', '-', '+', '.', 'e', 'u',
                                 't', 'n', ' ', '\0', '\x1f', '\x7f', '\x80', '\xed', '\xff'};
    std::vector<std::string> documents = validDocuments();
    // Only short invalid documents are added, because each byte costs 25 parses: 24 replacements
    // and one deletion.
    for (const std::string& text : invalidDocuments()) {
        if (text.size() < 100)
            documents.push_back(text);
    }
    for (const std::string& text : documents) {
        for (size_t position = 0; position < text.size(); ++position) {
            for (char replacement : replacements) {
                std::string corrupted = text;
                corrupted[position] = replacement;
                // The answer is ignored: the expectations inside checkedParse, and the sanitizer,
                // are the checks.
                checkedParse(corrupted);
            }
            std::string shortened = text;
            shortened.erase(position, 1);
            checkedParse(shortened);
        }
    }
}
