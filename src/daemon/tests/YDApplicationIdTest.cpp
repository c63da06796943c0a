/*
 * Checks YDApplicationId's rules by tables of cases: how base URLs are normalised and refused,
 * which versions pass, how ids split at the first at sign, and when two base URLs overlap. Each
 * refusal must carry the invalid-parameter code, and its text must contain the expected reason.
 */
#include "Refusal.h"
#include "YDApplicationId.h"

#include <gtest/gtest.h>

TEST(YDApplicationIdTest, BaseUrlsAreNormalised)
{
    // Repeated and trailing slashes collapse, while letters, digits and the characters -, _, . and
    // ~ pass unchanged.
    const struct {
        const char* given;
        const char* normalised;
    } cases[] = {
        {"/shop", "/shop"},
        {"/shop/", "/shop"},
        {"//shop//", "/shop"},
        {"/apps/shop", "/apps/shop"},
        {"/a-b_c.d~e", "/a-b_c.d~e"},
        {"/b\xc3\xbcro", "/b\xc3\xbcro"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromUtf8(c.normalised), YDApplicationId::normalizeBaseUrl(QString::fromUtf8(c.given))) << c.given;
}

TEST(YDApplicationIdTest, BaseUrlsThatCannotNameADirectoryBelowTheRootAreRefused)
{
    const struct {
        const char* given;
        const char* reason;
    } cases[] = {
        {"", "Missing base URL"},
        {"shop", "must start with \"/\""},
        {"/", "needs a path below"},
        {"///", "needs a path below"},
        {"/../../etc", "outside the install directory"},
        {"/shop/../../etc", "outside the install directory"},
        {"/..", "outside the install directory"},
        {"/.", "may not start with a dot"},
        {"/shop/.hidden", "may not start with a dot"},
        {"/shop@1.2", "\"@\" is not allowed"},
        {"/a b", "\" \" is not allowed"},
        {"/a\\b", "\"\\\" is not allowed"},
        {"/a\nb", "is not allowed"},
        {"/\xe6\x97\xa5", "is not allowed"}, // outside Latin-1: the registry would store "?"
        {"/a/b/c/d/e/f/g/h/i", "at most 8 segments"},
    };
    for (const auto& c : cases) {
        const QString given = QString::fromUtf8(c.given);
        // refusal yields "accepted" when nothing is thrown, which contains none of the reasons, so
        // an accepted URL fails the check.
        const QString text = refusal([&] { YDApplicationId::normalizeBaseUrl(given); });
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.reason))) << c.given << " -> " << text.toStdString();
    }
    // A single segment of 101 characters must be refused with a text naming at most 100.
    EXPECT_TRUE(refusal([] { YDApplicationId::normalizeBaseUrl("/" + QString(101, 'a')); }).contains("at most 100"));
}

TEST(YDApplicationIdTest, VersionsMustBeUsableAsOneDirectoryName)
{
    for (const char* version : {"1.2", "1.2.3-rc1+build.5", "2008_12"})
        EXPECT_EQ(QString(version), YDApplicationId::checkVersion(version));
    // Each of these must be refused: empty, current, dot-led names, and names holding a slash or a
    // space.
    for (const char* version : {"", "current", "..", ".1", "1/2", "1 2", "../x"})
        EXPECT_NE("accepted", refusal([&] { YDApplicationId::checkVersion(version); })) << version;
}

TEST(YDApplicationIdTest, ApplicationIdsSplitAtTheFirstAt)
{
    // A parsed id without a version is normalised too, losing its trailing slash.
    const YDApplicationId product = YDApplicationId::parse("/shop/");
    EXPECT_EQ("/shop", product.baseUrl());
    EXPECT_FALSE(product.hasVersion());

    const YDApplicationId version = YDApplicationId::parse("/shop@1.2");
    EXPECT_EQ("/shop", version.baseUrl());
    EXPECT_EQ("1.2", version.version());
    EXPECT_EQ("/shop@1.2", YDApplicationId::format(version.baseUrl(), version.version()));

    EXPECT_TRUE(refusal([] { YDApplicationId::parse("/shop@"); }).contains("Missing version"));
    // Only the first at sign splits, so a second one is refused as a character of the rest.
    EXPECT_TRUE(refusal([] { YDApplicationId::parse("/shop@1@2"); }).contains("\"@\" is not allowed"));
    EXPECT_TRUE(refusal([] { YDApplicationId::parse("/../x@1"); }).contains("outside"));
}

TEST(YDApplicationIdTest, BaseUrlsOverlapWhenTheirDirectoriesWouldNest)
{
    // Equal URLs overlap, as do a URL and any URL below it, in either order; a shared name prefix
    // without a slash boundary, as with /shop and /shop2, does not.
    EXPECT_TRUE(YDApplicationId::overlap("/shop", "/shop"));
    EXPECT_TRUE(YDApplicationId::overlap("/apps", "/apps/shop"));
    EXPECT_TRUE(YDApplicationId::overlap("/apps/shop", "/apps"));
    EXPECT_FALSE(YDApplicationId::overlap("/shop", "/shop2"));
    EXPECT_FALSE(YDApplicationId::overlap("/apps/a", "/apps/b"));
}
