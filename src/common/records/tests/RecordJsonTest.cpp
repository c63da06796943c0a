/*
 * Checks the JSON text of version and application records character by character. It also checks
 * that YDApplication::fromJson() takes the name and base URL from the first value of a JSON text
 * and throws JsonException otherwise.
 */
#include "JsonException.h"
#include "YDApplication.h"
#include "YDJsonParser.h"

#include <gtest/gtest.h>

namespace {

// Also fills the members outside the JSON form, so each expected text shows that the ids and the
// installed path are left out.
YDApplicationVersion version(const QString& text, int status, time_t lastUpdated)
{
    YDApplicationVersion v;
    v.setVersion(text);
    v.setStatus(status);
    v.setLastUpdated(lastUpdated);
    v.setName("Shop");
    v.setBaseUrl("/shop");
    // Not part of the JSON form.
    v.setId(12);
    v.setApplicationId(3);
    v.setInstalledPath("/var/www/shop");
    return v;
}

} // namespace

TEST(RecordJson, VersionFormHasItsMembersInOrder)
{
    YDApplicationVersion v = version("1.2", 2, 1700000000);
    YDPackageParameters user;
    user.addParam("b", "2");
    user.addParam("A", "1");
    v.setUserParams(user);
    YDPackageParameters yd;
    yd.addParam("path", "a/b\"c");
    v.setYdParams(yd);

    // Names added as "b" then "A" serialise with A first, since uppercase sorts before lowercase.
    // The slash is written as "\/", and the quote in the parameter text is escaped once, as part
    // of the JSON string.
    EXPECT_EQ(R"({"baseUrl":"\/shop","name":"Shop","status":2,"version":"1.2","lastUpdated":1700000000,)"
              R"("userParams":"A;#*1;#*b;#*2;#*","ydParams":"path;#*a\/b\"c;#*"})",
              v.toJson());
}

TEST(RecordJson, VersionFormWithEmptySetsNegativeNumbersAndLargeTimes)
{
    struct Case { int status; time_t lastUpdated; QString expected; };
    // Negative status and time print with their sign. A time above 2147483647 shows that nothing
    // is cut to 32 bits. Empty parameter sets become empty strings.
    const Case cases[] = {
        {-1, -5, R"({"baseUrl":"\/shop","name":"Shop","status":-1,"version":"v","lastUpdated":-5,"userParams":"","ydParams":""})"},
        {0, time_t(4102444800), R"({"baseUrl":"\/shop","name":"Shop","status":0,"version":"v","lastUpdated":4102444800,"userParams":"","ydParams":""})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, version("v", c.status, c.lastUpdated).toJson());
}

TEST(RecordJson, ApplicationFormNestsVersionsByVersionText)
{
    YDApplication empty(QString::fromUtf8("Caf\xc3\xa9 \"Bar\""), "/a\\b");
    // The backslash doubles, the slash becomes "\/", the quotes are escaped and the non-ASCII
    // letter is kept as it is. No versions give an empty object.
    EXPECT_EQ(QString::fromUtf8(R"({"baseUrl":"\/a\\b","name":"Caf)" "\xc3\xa9" R"( \"Bar\"","versions":{}})"),
              empty.toJson());

    YDApplication app("Shop", "/shop");
    app.addApplicationVersion("1.0", version("1.0", 1, 10));
    app.addApplicationVersion("1.1", version("1.1", 2, 20));
    // The second "1.0" stays a member of its own, in insertion order, so the object holds a
    // duplicate key.
    app.addApplicationVersion("1.0", version("1.0", 3, 30));
    EXPECT_EQ(R"({"baseUrl":"\/shop","name":"Shop","versions":{)"
              R"("1.0":)" + version("1.0", 1, 10).toJson() + ","
              R"("1.1":)" + version("1.1", 2, 20).toJson() + ","
              R"("1.0":)" + version("1.0", 3, 30).toJson() + "}}",
              app.toJson());
}

TEST(RecordJson, ApplicationFormReadsBackAsJson)
{
    YDApplication app(QString::fromUtf8("Caf\xc3\xa9"), "/shop\"x");
    app.addApplicationVersion("1.0", version("1.0", 1, 10));
    QByteArray bytes = app.toJson().toUtf8();
    YDJsonParser parser;
    ASSERT_NO_THROW(parser.parse(bytes.data(), int(bytes.size())));

    const JsonValues& values = parser.getJsonValues();
    // Only the first two values are checked; the parser gives the escaped texts back unescaped.
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ("baseUrl", values[0].getName());
    EXPECT_EQ("/shop\"x", values[0].getValueString());
    EXPECT_EQ("name", values[1].getName());
    EXPECT_EQ(QString::fromUtf8("Caf\xc3\xa9"), values[1].getValueString());
}

TEST(RecordJson, FromJsonReadsNameAndBaseUrlFromTheFirstValue)
{
    struct Case { QString text; QString name; QString baseUrl; };
    const Case cases[] = {
        {R"(["Shop","/shop"])", "Shop", "/shop"},
        {R"({"app":["Shop","\/shop","ignored"],"other":["x","y"]})", "Shop", "/shop"},
        {QString::fromUtf8("[\"Caf\xc3\xa9 \\u00fcber\",\"/caf\xc3\xa9\"]"), QString::fromUtf8("Caf\xc3\xa9 \xc3\xbc" "ber"),
         QString::fromUtf8("/caf\xc3\xa9")},
    };
    for (const Case& c : cases) {
        YDApplication app = YDApplication::fromJson(c.text);
        EXPECT_EQ(c.name, app.getName()) << c.text.toStdString();
        EXPECT_EQ(c.baseUrl, app.getBaseUrl()) << c.text.toStdString();
        EXPECT_EQ(-1, app.getPersistencyId());
        EXPECT_TRUE(app.getApplicationVersions().isEmpty());
    }
}

TEST(RecordJson, FromJsonRejectsTextWithoutTwoLeadingStrings)
{
    // Each text either lacks two strings in its first value or is not complete JSON. A nested
    // object holding two strings does not count.
    for (const char* text : {"[]", "[\"only\"]", "{}", "{\"a\":\"s\"}", "{\"a\":1}", "[\"x\",", "", "not json",
                             "{\"a\":{\"k\":\"v\",\"l\":\"w\"}}"})
        EXPECT_THROW(YDApplication::fromJson(text), JsonException) << text;
}
