/*
 * Checks that parameter sets read from stored APPLICATION_VERSION rows, through both the joined
 * and the plain version listings, read like sets built with addParam or decoded with
 * fromSerialized. VersionStore writes raw rows through prepared statements, so each column holds
 * exactly the chosen text, even text no set serialises to. expectReadsLike then compares each user
 * and yd column.
 */
#include "ParameterExpectations.h"
#include "YDApplication.h"
#include "YDDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A store in a file of its own with one application, whose versions are inserted with
// their parameter columns as given and read back in the order of insertion.
class VersionStore
{
public:
    // Stores the application first, since the joined listing returns only versions whose
    // application row exists.
    VersionStore()
    {
        EXPECT_TRUE(_db.openDb(_dir.filePath("store.db").toLocal8Bit().constData()));
        EXPECT_TRUE(_db.createSchema()) << _db.errorString();
        YDApplication app("Shop", "/shop");
        EXPECT_TRUE(app.store(_db));
        _applicationId = app.getPersistencyId();
    }

    // Columns follow the schema: SQLite numbers the NULL id, the version is the insertion count,
    // status is 1 and the installed path is fixed.
    void addVersion(const QString& userParams, const QString& ydParams)
    {
        YDDatabasePreparedStatementPtr s(
            _db.prepare("insert into APPLICATION_VERSION values (NULL, ?, ?, 1, ?, '/var/www', ?, ?)"));
        s->bindValue(QString::number(_added), 1);
        s->bindValue(_applicationId, 2);
        // The third row added gets 998 and the fourth 997, so the newest-first joined listing
        // returns rows in insertion order.
        s->bindValue(qint64(1000 - _added), 3); // read newest first
        s->bindValue(userParams, 4);
        s->bindValue(ydParams, 5);
        EXPECT_TRUE(s->step()) << _db.errorString();
        ++_added;
    }

    QList<YDApplicationVersion> joinedVersions()
    {
        return YDApplicationVersion::getByApplicationId(_db, _applicationId);
    }

    QList<YDApplicationVersion> plainVersions() { return YDApplicationVersion::getApplicationVersionsList(_db); }

private:
    // Declared before _db, so it is destroyed after it: the connection closes before the directory
    // and its file are removed.
    QTemporaryDir _dir;
    YDDatabase _db;
    int _applicationId = -1;
    int _added = 0;
};

YDPackageParameters paramsOf(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    YDPackageParameters params;
    for (const auto& entry : entries)
        params.addParam(QString::fromUtf8(entry.first), QString::fromUtf8(entry.second));
    return params;
}

} // namespace

// Rows repeat the sets of the row before, and differ from it, in every combination.
TEST(StoredParameters, SetsReadFromTheStoreBehaveLikeSetsBuiltEntryByEntry)
{
    const YDPackageParameters first = paramsOf({{"title", "Caf\xc3\xa9"}, {"B", ""}, {"a", "x;#"}});
    const YDPackageParameters second = paramsOf({{"title", "Shop"}, {"docRoot", "/var/www/2"}});
    const YDPackageParameters none;
    // Against the row before, row 1 repeats both columns, rows 2 and 5 repeat only the yd column,
    // row 4 repeats only the user column, and row 3 repeats neither.
    const QList<std::pair<YDPackageParameters, YDPackageParameters>> rows = {
        {first, second}, {first, second}, {second, second}, {none, first}, {none, none}, {first, none},
    };
    VersionStore store;
    for (const auto& row : rows)
        store.addVersion(row.first.serialize(), row.second.serialize());

    for (const QList<YDApplicationVersion>& versions : {store.joinedVersions(), store.plainVersions()}) {
        ASSERT_EQ(rows.size(), versions.size());
        for (int i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            expectReadsLike(rows[i].first, versions[i].getUserParams());
            expectReadsLike(rows[i].second, versions[i].getYdParams());
        }
    }
}

TEST(StoredParameters, ChangingTheSetOfOneVersionLeavesTheOthersAsRead)
{
    VersionStore store;
    const QString text = "a;#*1;#*";
    store.addVersion(text, text);
    store.addVersion(text, text);
    QList<YDApplicationVersion> versions = store.joinedVersions();
    ASSERT_EQ(2, versions.size());

    YDPackageParameters changed = versions[1].getUserParams();
    changed.addParam("a", "2");
    versions[1].setUserParams(changed);
    // Changed but never set back, so versions[0] keeps its read text.
    YDPackageParameters copy = versions[0].getYdParams();
    copy.addParam("b", "3");

    EXPECT_EQ("a;#*2;#*", versions[1].getUserParams().serialize());
    EXPECT_EQ(text, versions[1].getYdParams().serialize());
    EXPECT_EQ(text, versions[0].getUserParams().serialize());
    EXPECT_EQ(text, versions[0].getYdParams().serialize());
    EXPECT_EQ("1", versions[0].getUserParams().getValue("a"));
    EXPECT_EQ("2", versions[1].getUserParams().getValue("a"));
}

// Text no set serialises to (unordered or repeated names, pieces without a partner)
// reads as the entries it decodes to, also when the row before held the same text or
// the same entries.
TEST(StoredParameters, ColumnsThatDoNotSerializeBackReadAsTheirEntries)
{
    // Indexes 0-1, 5-6 and 9-10 repeat the row before, and index 2 holds index 0's entries
    // reordered. Index 3 repeats a name and decodes like index 4, and the last starts with a byte
    // that sorts after "z" by code unit.
    const QList<QByteArray> texts = {"b;#*2;#*a;#*1;#*", "b;#*2;#*a;#*1;#*", "a;#*1;#*b;#*2;#*",
                                     "k;#*1;#*k;#*2;#*", "k;#*2;#*", "a;#*1;#*junk", "a;#*1;#*junk", "a;#*1",
                                     "no separator", "", "", "\xe9;#*1;#*z;#*2;#*"};
    VersionStore store;
    for (const QByteArray& text : texts)
        store.addVersion(QString::fromLatin1(text), QString::fromLatin1(text));

    const QList<YDApplicationVersion> versions = store.joinedVersions();
    ASSERT_EQ(texts.size(), versions.size());
    for (int i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].toStdString());
        // Decoded from the same text, since several of these texts are no set's serialised form.
        const YDPackageParameters decoded = YDPackageParameters::fromSerialized(QString::fromLatin1(texts[i]));
        expectReadsLike(decoded, versions[i].getUserParams());
        expectReadsLike(decoded, versions[i].getYdParams());
    }
}
