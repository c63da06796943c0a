/*
 * Checks YDApplicationVersion and YDApplication as in-memory records, with no database: their
 * unstored defaults, independent copies of parameter sets, and how the version list is added to,
 * logged and replaced.
 */
#include "LogCapture.h"
#include "YDApplication.h"

#include <gtest/gtest.h>

namespace {

// A version whose user set holds only the entry p with the given value, so tests can tell versions
// apart by it.
YDApplicationVersion versionOf(const QString& version, const QString& userParam)
{
    YDApplicationVersion v;
    v.setVersion(version);
    YDPackageParameters params;
    params.addParam("p", userParam);
    v.setUserParams(params);
    return v;
}

} // namespace

// A default version has id and application id -1, the marks of a record not yet stored.
TEST(YDApplicationVersion, DefaultIsUnstoredAndEmpty)
{
    YDApplicationVersion v;
    EXPECT_EQ(-1, v.getId());
    EXPECT_EQ(-1, v.getApplicationId());
    EXPECT_EQ(0, v.getStatus());
    EXPECT_EQ(0, v.getLastUpdated());
    EXPECT_TRUE(v.getVersion().isEmpty() && v.getName().isEmpty() && v.getBaseUrl().isEmpty()
                && v.getInstalledPath().isEmpty());
    EXPECT_TRUE(v.getUserParams().serialize().isEmpty());
    EXPECT_TRUE(v.getYdParams().serialize().isEmpty());
}

TEST(YDApplicationVersion, CopyCarriesIndependentParameterSets)
{
    YDApplicationVersion original = versionOf("1.0", "user");
    YDPackageParameters yd;
    yd.addParam("q", "yd");
    original.setYdParams(yd);
    // 4102444800 exceeds 2147483647, the largest signed 32-bit value, so the copy must keep the
    // full time_t.
    original.setLastUpdated(time_t(4102444800)); // beyond 32 bits

    // Replacing the copy's sets afterwards must leave both of the original's sets as they were.
    YDApplicationVersion copy = original;
    YDPackageParameters changed;
    changed.addParam("other", "x");
    copy.setUserParams(changed);
    copy.setYdParams(changed);

    EXPECT_EQ("p;#*user;#*", original.getUserParams().serialize());
    EXPECT_EQ("q;#*yd;#*", original.getYdParams().serialize());
    EXPECT_EQ("other;#*x;#*", copy.getUserParams().serialize());
    EXPECT_EQ(time_t(4102444800), copy.getLastUpdated());
}

TEST(YDApplication, ConstructorsLeaveTheRecordUnstored)
{
    YDApplication empty;
    EXPECT_EQ(-1, empty.getPersistencyId());
    EXPECT_TRUE(empty.getName().isEmpty() && empty.getBaseUrl().isEmpty());
    EXPECT_TRUE(empty.getApplicationVersions().isEmpty());

    YDApplication shop("Shop", "/shop");
    EXPECT_EQ(-1, shop.getPersistencyId());
    EXPECT_EQ("Shop", shop.getName());
    EXPECT_EQ("/shop", shop.getBaseUrl());
}

// Adding under the same version text twice keeps both entries in call order, and each call writes
// one DBG3 line that LogCapture collects.
TEST(YDApplication, AddApplicationVersionKeepsDuplicatesInOrderAndLogs)
{
    LogCapture log;
    YDApplication app("Shop", "/shop");
    app.addApplicationVersion("1.0", versionOf("1.0", "first"));
    app.addApplicationVersion("1.0", versionOf("1.0", "second"));

    const QList<YDApplicationVersion> versions = app.getApplicationVersions();
    ASSERT_EQ(2, versions.size());
    EXPECT_EQ("first", versions[0].getUserParams().getValue("p"));
    EXPECT_EQ("second", versions[1].getUserParams().getValue("p"));
    // Two identical lines, one per call.
    EXPECT_EQ(QList<QByteArray>(2, "DBG3] Adding application version 1.0 to base /shop "), log.lines());
}

TEST(YDApplication, SetApplicationVersionsReplacesTheList)
{
    YDApplication app("Shop", "/shop");
    app.addApplicationVersion("1.0", versionOf("1.0", "x"));
    // Replaces the whole list, so the version added before is gone.
    app.setApplicationVersions({versionOf("2.0", "a"), versionOf("2.1", "b")});
    ASSERT_EQ(2, app.getApplicationVersions().size());
    EXPECT_EQ("2.0", app.getApplicationVersions()[0].getVersion());
    EXPECT_EQ("2.1", app.getApplicationVersions()[1].getVersion());
}
