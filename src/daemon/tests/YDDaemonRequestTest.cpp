/*
 * Tests for YDDaemonRequest, which parses a JSON request in one pass into a command name, typed
 * top-level arguments and named parameter sets. refusal() runs a call and yields the message it
 * was refused with. Most checks compare that message with the exact text a client would get.
 * Parameter-set problems are kept from the parse and reported only when that set is requested, so
 * the rest of the request stays readable.
 */
#include "Refusal.h"
#include "YDDaemonRequest.h"

#include <gtest/gtest.h>

TEST(YDDaemonRequestTest, TopLevelMembersBecomeArguments)
{
    const YDDaemonRequest request = YDDaemonRequest::parse(
        R"({"cmd":"activate","productId":"\/b\u00fcro@1.0","execRunOnceScripts":1,"nested":{"productId":"x"}})");
    EXPECT_EQ("activate", request.command());
    EXPECT_EQ(QString::fromUtf8("/b\xc3\xbcro@1.0"), request.text("productId"));
    // A missing flag reads as false rather than being refused.
    EXPECT_TRUE(request.flag("execRunOnceScripts"));
    EXPECT_FALSE(request.flag("absent"));
    EXPECT_EQ(YDDaemonRequest::OTHER, request.member("nested").kind);
}

// The parameter sets are read in the same pass as the request; a refused set is refused
// when the command asks for it, so that the other arguments are checked as before.
TEST(YDDaemonRequestTest, ParameterSetsAreReadWithTheRequest)
{
    // The request holds an array inside yarlParams, spaces around a colon, and packagePath after
    // both sets, so it shows that a bad set does not stop the pass.
    const YDDaemonRequest request = YDDaemonRequest::parse(
        R"({"cmd":"stage","yarlParams":{"baseUrl":"\/shop","list":[1,{"a":2}]},"userParams" : {"a":"1"},"packagePath":"\/p.zip"})");
    EXPECT_EQ("The value of \"list\" in yarlParams must be a string or an integer",
              refusal([&] { request.parameters("yarlParams"); }));
    EXPECT_EQ(QStringList({"a=1"}), request.parameters("userParams").toString());
    EXPECT_EQ("/p.zip", request.text("packagePath"));
    // A set that the request lacks gives an empty set, not a refusal.
    EXPECT_TRUE(request.parameters("absent").toString().isEmpty());
}

TEST(YDDaemonRequestTest, RequestsThatAreNoUsableObjectAreRefused)
{
    const struct {
        const char* payload;
        const char* reason;
    } cases[] = {
        {"", "not valid JSON"},
        {"{\"cmd\":\"getStatus\"", "not valid JSON"},
        {"{\"cmd\":\"getStatus\"} x", "not valid JSON"},
        {"\"getStatus\"", "not valid JSON"},
        {"[\"getStatus\"]", "not a JSON object"},
        {"{}", "names no command"},
        {"{\"cmd\":5}", "names no command"},
        {"{\"cmd\":\"\"}", "names no command"},
        {"{\"x\":{\"cmd\":\"getStatus\"}}", "names no command"},
        // The parameter values' depth counts too: no input can exhaust the stack.
        {"{\"cmd\":\"stage\",\"yarlParams\":[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]}", "not valid JSON"},
    };
    for (const auto& c : cases) {
        // command() is called inside refusal so the case fails whether the parse itself or the
        // first read refuses; only the reason phrase is matched.
        const QString text = refusal([&] { YDDaemonRequest::parse(c.payload).command(); });
        EXPECT_TRUE(text.contains(c.reason)) << c.payload << " -> " << text.toStdString();
    }
}

TEST(YDDaemonRequestTest, ArgumentsOfTheWrongTypeAreRefusedByName)
{
    // productId is a number, execRunOnceScripts is 2, flag is a JSON boolean and fraction is a
    // non-integer.
    const YDDaemonRequest request = YDDaemonRequest::parse(
        R"({"cmd":"activate","productId":7,"execRunOnceScripts":2,"flag":true,"fraction":1.5})");
    EXPECT_EQ("Argument \"productId\" must be a string", refusal([&] { request.text("productId"); }));
    EXPECT_EQ("Missing argument \"packagePath\"", refusal([&] { request.text("packagePath"); }));
    // A flag accepts only integer 0 or 1, or a JSON boolean: 2 and 1.5 are refused, while true
    // reads as set.
    EXPECT_EQ("Argument \"execRunOnceScripts\" must be 0 or 1", refusal([&] { request.flag("execRunOnceScripts"); }));
    EXPECT_EQ("Argument \"fraction\" must be 0 or 1", refusal([&] { request.flag("fraction"); }));
    EXPECT_TRUE(request.flag("flag"));
}

TEST(YDDaemonRequestTest, TextsWithANulByteAreRefusedByNameRatherThanCut)
{
    const YDDaemonRequest request = YDDaemonRequest::parse(
        R"({"cmd":"stage","packagePath":"\/tmp\/ok.zip\u0000.evil","productId":"\/nultest\u0000\/..\/..\/etc"})");
    EXPECT_EQ("Argument \"packagePath\" holds a NUL byte", refusal([&] { request.text("packagePath"); }));
    EXPECT_EQ("Argument \"productId\" holds a NUL byte", refusal([&] { request.text("productId"); }));
    // The command name obeys the same NUL rule.
    EXPECT_EQ("Argument \"cmd\" holds a NUL byte",
              refusal([] { YDDaemonRequest::parse(R"({"cmd":"getStatus\u0000x"})").command(); }));
}

namespace {

// The userParams of a stage request whose userParams member is json (nothing: no member).
YDPackageParameters userParams(const QByteArray& json)
{
    // An empty argument means the request has no userParams member at all; any other value is
    // spliced in after cmd as that member's raw JSON.
    const QByteArray member = json.isEmpty() ? QByteArray() : ",\"userParams\":" + json;
    return YDDaemonRequest::parse("{\"cmd\":\"stage\"" + member + "}").parameters("userParams");
}

} // namespace

TEST(YDDaemonRequestTest, ParameterSetsReadStringsAndIntegers)
{
    // Entries come out as name=value, sorted by name; the integer 3 becomes "3", and ü stays as
    // UTF-8.
    EXPECT_EQ(QStringList({"baseUrl=/shop", "count=3", "name=B\xc3\xbcro"}),
              userParams(R"({"name":"B\u00fcro","count":3,"baseUrl":"\/shop"})").toString());
    // With a duplicate name, the later value wins.
    EXPECT_EQ(QStringList({"a=2"}), userParams(R"({"a":"1","a":"2"})").toString());
    // No member, an empty object and an empty array (with or without spaces) all give an empty
    // set; a non-empty array is refused below.
    for (const QByteArray empty : {"", " {} ", "[]", "[ ]"})
        EXPECT_TRUE(userParams(empty).toString().isEmpty()) << empty.constData();
}

TEST(YDDaemonRequestTest, ParameterSetsRefuseWhatTheyCannotKeepUnchanged)
{
    // The cases cover each rule for a set: it must be an object, it must be valid JSON with
    // integers in range, values must be strings or integers, and stored text must read back
    // unchanged.
    const struct {
        const char* json;
        const char* reason;
    } cases[] = {
        {"[\"a\"]", "userParams must be a JSON object"},
        {"[[]]", "userParams must be a JSON object"},
        {"[{}]", "userParams must be a JSON object"},
        {"\"a\"", "userParams must be a JSON object"},
        {"null", "userParams must be a JSON object"},
        {"7", "userParams must be a JSON object"},
        {"true", "userParams must be a JSON object"},
        // A set that is no JSON makes the whole request none.
        {"{\"a\":", "The request is not valid JSON"},
        {"{\"a\":99999999999}", "The request is not valid JSON"},
        // Values the value tree would drop or put under another member's name.
        {"{\"debug\":true,\"b\":\"x\"}", "The value of \"debug\" in userParams must be a string or an integer"},
        {"{\"a\":null}", "The value of \"a\" in userParams"},
        {"{\"a\":1.5}", "The value of \"a\" in userParams"},
        {"{\"a\":[\"x\"]}", "The value of \"a\" in userParams"},
        {"{\"a\":{\"x\":\"y\"}}", "The value of \"a\" in userParams"},
        // The stored form would read back differently.
        {"{\"a\":\"x;#*y\"}", "userParams may not contain \";#*\""},
        {"{\"a;#*\":\"x\"}", "userParams may not contain \";#*\""},
        {"{\"a\":\"\\u65e5\"}", "which the registry cannot store"},
        {"{\"k\\u0000hidden\":\"v\"}", "A name in userParams holds a NUL byte (after \"k\")"},
        {"{\"k\":\"v\\u0000secret\"}", "The value of \"k\" in userParams holds a NUL byte"},
        {"{\"baseUrl\":\"\\/nultest\\u0000\\/..\\/..\\/etc\"}", "The value of \"baseUrl\" in userParams holds a NUL byte"},
    };
    for (const auto& c : cases) {
        // Each case is parsed on its own, and the reason is matched as a substring of the full
        // message.
        const QString text = refusal([&] { userParams(c.json); });
        EXPECT_TRUE(text.contains(c.reason)) << c.json << " -> " << text.toStdString();
    }
}

// After a refused set the request reads on: its other members are all there.
TEST(YDDaemonRequestTest, ARefusedSetLeavesTheRestOfTheRequestIntact)
{
    // The refused userParams holds null plus nested objects and arrays, which the parser must
    // still step over, so packagePath and yarlParams after it come out intact.
    const YDDaemonRequest request = YDDaemonRequest::parse(
        R"({"cmd":"stage","userParams":{"a":null,"b":{"c":[1,2]},"d":"e"},"packagePath":"\/p.zip","yarlParams":{"baseUrl":"\/x"}})");
    EXPECT_EQ("The value of \"a\" in userParams must be a string or an integer",
              refusal([&] { request.parameters("userParams"); }));
    EXPECT_EQ("/p.zip", request.text("packagePath"));
    EXPECT_EQ(QStringList({"baseUrl=/x"}), request.parameters("yarlParams").toString());
}
