#include "Refusal.h"
#include "YDDaemonRequest.h"
#include "YDParameterParser.h"

#include <gtest/gtest.h>

TEST(YDDaemonRequestTest, TopLevelMembersBecomeArguments)
{
    const YDDaemonRequest request = YDDaemonRequest::parse(
        R"({"cmd":"activate","productId":"\/b\u00fcro@1.0","execRunOnceScripts":1,"nested":{"productId":"x"}})");
    EXPECT_EQ("activate", request.command());
    EXPECT_EQ(QString::fromUtf8("/b\xc3\xbcro@1.0"), request.text("productId"));
    EXPECT_TRUE(request.flag("execRunOnceScripts"));
    EXPECT_FALSE(request.flag("absent"));
    EXPECT_EQ(YDDaemonRequest::OTHER, request.member("nested").kind);
}

TEST(YDDaemonRequestTest, ParameterMembersArriveAsTheirJsonText)
{
    const YDDaemonRequest request = YDDaemonRequest::parse(
        R"({"cmd":"stage","yarlParams":{"baseUrl":"\/shop","list":[1,{"a":2}]},"userParams" : "x","packagePath":"\/p.zip"})");
    EXPECT_EQ(R"({"baseUrl":"\/shop","list":[1,{"a":2}]})", request.json("yarlParams"));
    EXPECT_EQ(R"("x")", request.json("userParams"));
    EXPECT_EQ("/p.zip", request.text("packagePath"));
    EXPECT_TRUE(request.json("absent").isEmpty());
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
        const QString text = refusal([&] { YDDaemonRequest::parse(c.payload).command(); });
        EXPECT_TRUE(text.contains(c.reason)) << c.payload << " -> " << text.toStdString();
    }
}

TEST(YDDaemonRequestTest, ArgumentsOfTheWrongTypeAreRefusedByName)
{
    const YDDaemonRequest request = YDDaemonRequest::parse(
        R"({"cmd":"activate","productId":7,"execRunOnceScripts":2,"flag":true,"fraction":1.5})");
    EXPECT_EQ("Argument \"productId\" must be a string", refusal([&] { request.text("productId"); }));
    EXPECT_EQ("Missing argument \"packagePath\"", refusal([&] { request.text("packagePath"); }));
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
    EXPECT_EQ("Argument \"cmd\" holds a NUL byte",
              refusal([] { YDDaemonRequest::parse(R"({"cmd":"getStatus\u0000x"})").command(); }));
}

TEST(YDDaemonRequestTest, ParameterSetsReadStringsAndIntegers)
{
    EXPECT_EQ(QStringList({"baseUrl=/shop", "count=3", "name=B\xc3\xbcro"}),
              YDParameterParser::read(R"({"name":"B\u00fcro","count":3,"baseUrl":"\/shop"})", "yarlParams").toString());
    EXPECT_EQ(QStringList({"a=2"}), YDParameterParser::read(R"({"a":"1","a":"2"})", "p").toString());
    EXPECT_TRUE(YDParameterParser::read("", "p").toString().isEmpty());
    EXPECT_TRUE(YDParameterParser::read(" {} ", "p").toString().isEmpty());
    EXPECT_TRUE(YDParameterParser::read("[]", "p").toString().isEmpty());
}

TEST(YDDaemonRequestTest, ParameterSetsRefuseWhatTheyCannotKeepUnchanged)
{
    const struct {
        const char* json;
        const char* reason;
    } cases[] = {
        {"[\"a\"]", "userParams must be a JSON object"},
        {"\"a\"", "userParams must be a JSON object"},
        {"null", "userParams must be a JSON object"},
        {"{\"a\":", "userParams is not valid JSON"},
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
        const QString text = refusal([&] { YDParameterParser::read(c.json, "userParams"); });
        EXPECT_TRUE(text.contains(c.reason)) << c.json << " -> " << text.toStdString();
    }
}
