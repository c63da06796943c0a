/*
 * Checks how YDApplication and YDApplicationVersion records are written to and read from a real
 * SQLite file made by StoreFile. It covers which rows store, update and erase touch, how listings
 * join and order versions, and how texts pass through Latin-1. It also covers how each operation
 * fails without a schema, on a read-only file or on a corrupt one. Row expectations join each
 * row's columns with "|", and LogCapture collects the log lines that some tests compare word for
 * word.
 */
#include "LogCapture.h"
#include "StoreFile.h"
#include "YDApplication.h"

#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Ordered by id, so the row lists compare in insertion order.
const char* const VERSION_ROWS = "select * from APPLICATION_VERSION order by id";

// Parameters are added b before A, so the stored user set reads "A;#*1;#*b;#*2;#*" in code-unit
// order.
YDApplicationVersion version(const QString& text, int applicationId, int status = 1)
{
    YDApplicationVersion v;
    v.setVersion(text);
    v.setApplicationId(applicationId);
    v.setStatus(status);
    v.setInstalledPath("/var/www/" + text);
    YDPackageParameters user;
    user.addParam("b", "2");
    user.addParam("A", "1");
    v.setUserParams(user);
    YDPackageParameters yd;
    yd.addParam("url", "/shop");
    v.setYdParams(yd);
    v.setLastUpdated(5); // never written to the store
    return v;
}

// Storing gives the record its persistency id, numbered from 1 in the order applications are
// stored.
YDApplication storedApplication(YDDatabase& db, const QString& name, const QString& baseUrl)
{
    YDApplication app(name, baseUrl);
    EXPECT_TRUE(app.store(db));
    return app;
}

// One line per version: id, version, application id, status, last updated, name, base URL,
// installed path and both serialised sets, joined by "|".
QStringList describe(const QList<YDApplicationVersion>& versions)
{
    QStringList lines;
    for (const YDApplicationVersion& v : versions)
        lines << QStringList({QString::number(v.getId()), v.getVersion(), QString::number(v.getApplicationId()),
                              QString::number(v.getStatus()), QString::number(qint64(v.getLastUpdated())),
                              v.getName(), v.getBaseUrl(), v.getInstalledPath(), v.getUserParams().serialize(),
                              v.getYdParams().serialize()})
                     .join('|');
    return lines;
}

// Makes a file and its directory read-only for the object's lifetime. Root, whom no
// permission bit stops, takes on another user's identity meanwhile.
class ReadOnlyFile
{
public:
    // Whether the process was root is noted before any identity change, so the destructor knows
    // whether to switch back.
    explicit ReadOnlyFile(const QByteArray& path) : _path(path), _wasRoot(geteuid() == 0)
    {
        const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        const QFile::Permissions searchable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        QFile::setPermissions(QString::fromLocal8Bit(path), readable);
        // The directory stays readable and searchable, so the file can be opened, but nothing new,
        // such as a journal file, can be created in it.
        QFile::setPermissions(QFileInfo(QString::fromLocal8Bit(path)).absolutePath(), readable | searchable);
        if (_wasRoot) {
            // Switches the effective user away from 0, so the permission bits above apply.
            EXPECT_EQ(0, seteuid(65534));
        }
    }
    ~ReadOnlyFile()
    {
        // The identity is restored first, so the permissions below are changed back by the same
        // user that set them.
        if (_wasRoot) {
            EXPECT_EQ(0, seteuid(0));
        }
        // Owner write access comes back on the directory and the file, so the temporary directory
        // can be removed.
        QFile::setPermissions(QFileInfo(QString::fromLocal8Bit(_path)).absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(QString::fromLocal8Bit(_path), QFile::ReadOwner | QFile::WriteOwner);
    }

private:
    QByteArray _path;
    bool _wasRoot;
};

} // namespace

TEST(ApplicationStore, StoredApplicationIsFoundByBaseUrlWithLogLines)
{
    StoreFile store;
    storedApplication(store.db, "Blog", "/blog");
    YDApplication shop = storedApplication(store.db, "Shop", "/shop");
    EXPECT_EQ(2, shop.getPersistencyId());
    EXPECT_EQ(QStringList({"1|Blog|/blog", "2|Shop|/shop"}), store.rows("select * from APPLICATIONS"));

    // The capture starts after storing, so only the lookup's four DBG3 lines are compared.
    LogCapture log;
    YDApplication found = YDApplication::getByBaseURL(store.db, "/shop");
    EXPECT_EQ(2, found.getPersistencyId());
    EXPECT_EQ("Shop", found.getName());
    EXPECT_EQ("/shop", found.getBaseUrl());
    // The lookup loads no versions.
    EXPECT_TRUE(found.getApplicationVersions().isEmpty());
    EXPECT_EQ(QList<QByteArray>({"DBG3] YDApplication::getByBaseURL(): 'select * from APPLICATIONS WHERE base_url= "
                                 "/shop ' returned: ",
                                 "DBG3] ID     : 2 ", "DBG3] BaseURL: /shop ", "DBG3] Name   : Shop "}),
              log.lines());
}

TEST(ApplicationStore, UnknownBaseUrlGivesAnEmptyRecord)
{
    StoreFile store;
    storedApplication(store.db, "Shop", "/shop");
    YDApplication missing = YDApplication::getByBaseURL(store.db, "/nothing");
    // Nothing matches, so the record keeps its unstored defaults.
    EXPECT_EQ(-1, missing.getPersistencyId());
    EXPECT_TRUE(missing.getName().isEmpty());
    EXPECT_TRUE(missing.getBaseUrl().isEmpty());
}

TEST(ApplicationStore, ApplicationsListIsKeyedByBaseUrlAndTheLaterRowWins)
{
    StoreFile store;
    storedApplication(store.db, "Zeta", "/z");
    storedApplication(store.db, "Old", "/dup");
    storedApplication(store.db, "Alpha", "/a");
    storedApplication(store.db, "New", "/dup");

    // Keyed by base URL, so the keys come back sorted and the two "/dup" rows share one entry,
    // which holds the later row, id 4.
    const QMap<QString, YDApplication> list = YDApplication::getApplicationsList(store.db);
    EXPECT_EQ(QStringList({"/a", "/dup", "/z"}), list.keys());
    EXPECT_EQ("New", list.value("/dup").getName());
    EXPECT_EQ(4, list.value("/dup").getPersistencyId());
    EXPECT_EQ(1, list.value("/z").getPersistencyId());

    // The first row is the one found by base URL.
    EXPECT_EQ("Old", YDApplication::getByBaseURL(store.db, "/dup").getName());
}

TEST(ApplicationStore, EraseRemovesEveryRowOfTheBaseUrlButNoVersions)
{
    StoreFile store;
    YDApplication shop = storedApplication(store.db, "Shop", "/shop");
    storedApplication(store.db, "Shop again", "/shop");
    storedApplication(store.db, "Blog", "/blog");
    YDApplicationVersion v = version("1.0", shop.getPersistencyId());
    ASSERT_TRUE(v.store(store.db));

    // update() succeeds first. erase() then removes both "/shop" rows, ids 1 and 2, leaving Blog
    // as id 3 and the version row in place.
    EXPECT_TRUE(shop.update(store.db));
    EXPECT_TRUE(shop.erase(store.db));
    EXPECT_EQ(QStringList({"3|Blog|/blog"}), store.rows("select * from APPLICATIONS"));
    EXPECT_EQ(1, store.rows(VERSION_ROWS).size());
}

TEST(ApplicationStore, StoringAVersionInsertsOneRow)
{
    StoreFile store;
    // Taken before storing, as the lower bound for the time written to LAST_UPDATED.
    const qint64 before = qint64(time(nullptr));
    YDApplicationVersion v = version(QString::fromUtf8("1.0-\xc3\xa9\xe2\x82\xac"), 7);
    ASSERT_TRUE(v.store(store.db));
    EXPECT_EQ(1, v.getId());
    // The record keeps its own 5; only the stored row gets the current time.
    EXPECT_EQ(5, v.getLastUpdated());

    const QStringList rows = store.rows("select id, version, application_id, status, INSTALLED_PATH, USER_PARAMS, "
                                        "YD_PARAMS, LAST_UPDATED from APPLICATION_VERSION");
    ASSERT_EQ(1, rows.size());
    // The first non-ASCII character fits Latin-1 and is kept; the second does not and is stored as
    // "?".
    EXPECT_TRUE(rows[0].startsWith(QString::fromLatin1("1|1.0-\xe9?|7|1|/var/www/1.0-\xe9?|A;#*1;#*b;#*2;#*|url;#*/shop;#*|")))
        << rows[0].toStdString();
    // Section 7 is LAST_UPDATED, the eighth selected column.
    EXPECT_GE(rows[0].section('|', 7).toLongLong(), before);
}

TEST(ApplicationStore, StoringTheSameVersionAgainUpdatesTheFirstRow)
{
    StoreFile store;
    YDApplicationVersion first = version("1.0", 7, 1);
    ASSERT_TRUE(first.store(store.db));
    // Sets a known old time, so the update's new time can be told apart.
    ASSERT_TRUE(store.exec("update APPLICATION_VERSION set LAST_UPDATED=1"));

    YDApplicationVersion again = version("1.0", 7, 3);
    again.setInstalledPath("/srv/new");
    YDPackageParameters changed;
    changed.addParam("k", "v");
    again.setUserParams(changed);
    LogCapture log(YDebug::YDBG1);
    // The version text and application id match the first row, so this store updates it: the id
    // stays 1, while status, path, user set and time are replaced.
    ASSERT_TRUE(again.store(store.db));

    EXPECT_EQ(first.getId(), again.getId());
    const QStringList rows = store.rows(VERSION_ROWS);
    ASSERT_EQ(1, rows.size());
    EXPECT_TRUE(rows[0].startsWith("1|1.0|7|3|")) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].endsWith("|/srv/new|k;#*v;#*|url;#*/shop;#*")) << rows[0].toStdString();
    // Section 4 of select * is LAST_UPDATED, which must have moved past the 1 set above.
    EXPECT_GT(rows[0].section('|', 4, 4).toLongLong(), 1);
    EXPECT_EQ(QList<QByteArray>({"DBG1] Updating application ID 7 with version 1.0 "}), log.lines());
}

TEST(ApplicationStore, TheSameVersionForTwoApplicationsGivesTwoRows)
{
    StoreFile store;
    YDApplicationVersion a = version("1.0", 1);
    YDApplicationVersion b = version("1.0", 2);
    ASSERT_TRUE(a.store(store.db));
    // Same version text but another application id, so a second row is inserted rather than the
    // first updated.
    ASSERT_TRUE(b.store(store.db));
    EXPECT_EQ(1, a.getId());
    EXPECT_EQ(2, b.getId());
    EXPECT_EQ(2, store.rows(VERSION_ROWS).size());
}

TEST(ApplicationStore, VersionsOfAnApplicationAreJoinedNewestFirst)
{
    StoreFile store;
    YDApplication shop = storedApplication(store.db, "Shop", "/shop");
    YDApplication blog = storedApplication(store.db, "Blog", "/blog");
    for (const char* text : {"1.0", "2.0", "1.5"}) {
        YDApplicationVersion v = version(text, shop.getPersistencyId());
        ASSERT_TRUE(v.store(store.db));
    }
    YDApplicationVersion other = version("9.9", blog.getPersistencyId());
    ASSERT_TRUE(other.store(store.db));
    YDApplicationVersion orphan = version("0.1", 42);
    ASSERT_TRUE(orphan.store(store.db));
    // Times that order the Shop versions as 2.0, 1.5, 1.0 and give Blog 50.
    ASSERT_TRUE(store.exec("update APPLICATION_VERSION set LAST_UPDATED = case version "
                           "when '1.0' then 100 when '2.0' then 300 when '1.5' then 200 else 50 end"));

    // Newest first by LAST_UPDATED: ids 2, 3, 1 for times 300, 200, 100, each carrying the
    // application's name and base URL.
    EXPECT_EQ(QStringList({"2|2.0|1|1|300|Shop|/shop|/var/www/2.0|A;#*1;#*b;#*2;#*|url;#*/shop;#*",
                           "3|1.5|1|1|200|Shop|/shop|/var/www/1.5|A;#*1;#*b;#*2;#*|url;#*/shop;#*",
                           "1|1.0|1|1|100|Shop|/shop|/var/www/1.0|A;#*1;#*b;#*2;#*|url;#*/shop;#*"}),
              describe(shop.getApplicationVersions(store.db)));
    EXPECT_EQ(QStringList({"4|9.9|2|1|50|Blog|/blog|/var/www/9.9|A;#*1;#*b;#*2;#*|url;#*/shop;#*"}),
              describe(YDApplicationVersion::getByApplicationId(store.db, blog.getPersistencyId())));
    // Versions whose application row is missing are not listed.
    EXPECT_TRUE(YDApplicationVersion::getByApplicationId(store.db, 42).isEmpty());
}

TEST(ApplicationStore, AllVersionsAreListedWithoutApplicationData)
{
    StoreFile store;
    YDApplication shop = storedApplication(store.db, "Shop", "/shop");
    YDApplicationVersion a = version("1.0", shop.getPersistencyId(), 2);
    YDApplicationVersion b = version("1.0", 42, 3);
    b.setYdParams(YDPackageParameters());
    ASSERT_TRUE(a.store(store.db));
    ASSERT_TRUE(b.store(store.db));
    // 4102444801 and 4102444802 exceed the signed 32-bit range and must read back whole.
    ASSERT_TRUE(store.exec("update APPLICATION_VERSION set LAST_UPDATED = 4102444800 + id"));

    // The plain listing leaves name and base URL empty, and b's emptied yd set is stored as empty
    // text.
    EXPECT_EQ(QStringList({"1|1.0|1|2|4102444801|||/var/www/1.0|A;#*1;#*b;#*2;#*|url;#*/shop;#*",
                           "2|1.0|42|3|4102444802|||/var/www/1.0|A;#*1;#*b;#*2;#*|"}),
              describe(YDApplicationVersion::getApplicationVersionsList(store.db)));
}

TEST(ApplicationStore, EachRowReadsAsStoredWhateverTheRowBeforeHeld)
{
    StoreFile store;
    // Raw rows: row 1 has a NULL installed path and user set, and row 2 has empty texts. Row 3 has
    // a yd column with a leftover piece, row 4 a repeated name, and row 5 the entries row 4
    // decodes to.
    ASSERT_TRUE(store.exec("insert into APPLICATION_VERSION values "
                           "(1, 'a', 7, 0, 1, NULL, NULL, 'k;#*1;#*'), "
                           "(2, 'b', 7, 0, 2, '', '', 'k;#*1;#*'), "
                           "(3, 'c', 7, 0, 3, '', 'p;#*1;#*', 'k;#*1;#*junk'), "
                           "(4, 'd', 7, 0, 4, '', 'p;#*1;#*p;#*2;#*', 'k;#*1;#*'), "
                           "(5, 'e', 7, 0, 5, '', 'p;#*2;#*', 'k;#*1;#*')"));
    const QList<YDApplicationVersion> versions = YDApplicationVersion::getApplicationVersionsList(store.db);
    // The yd text of row 3 reads as k;#*1;#*, and row 4's repeated name keeps its later value 2.
    EXPECT_EQ(QStringList({"1|a|7|0|1|||||k;#*1;#*", "2|b|7|0|2|||||k;#*1;#*", "3|c|7|0|3||||p;#*1;#*|k;#*1;#*",
                           "4|d|7|0|4||||p;#*2;#*|k;#*1;#*", "5|e|7|0|5||||p;#*2;#*|k;#*1;#*"}),
              describe(versions));
    ASSERT_EQ(5, versions.size());
    // NULL reads as a null text and '' as an empty one, though both print the same in describe().
    EXPECT_TRUE(versions[0].getInstalledPath().isNull());
    EXPECT_FALSE(versions[1].getInstalledPath().isNull());

    // The application's name and base URL: NULL reads as a null text, '' as an empty one.
    ASSERT_TRUE(store.exec("insert into APPLICATIONS values (7, NULL, '')"));
    const QList<YDApplicationVersion> joined = YDApplicationVersion::getByApplicationId(store.db, 7);
    ASSERT_EQ(5, joined.size());
    for (const YDApplicationVersion& v : joined) {
        EXPECT_TRUE(v.getName().isNull());
        EXPECT_FALSE(v.getBaseUrl().isNull());
        EXPECT_TRUE(v.getBaseUrl().isEmpty());
    }
}

TEST(ApplicationStore, VersionUpdateAndErase)
{
    StoreFile store;
    YDApplicationVersion keep = version("1.0", 1);
    YDApplicationVersion gone = version("2.0", 1);
    ASSERT_TRUE(keep.store(store.db));
    ASSERT_TRUE(gone.store(store.db));

    keep.setStatus(9);
    // The stored row takes the new status 9, and erase removes the other row.
    EXPECT_TRUE(keep.update(store.db));
    EXPECT_TRUE(gone.erase(store.db));

    const QStringList rows = store.rows(VERSION_ROWS);
    ASSERT_EQ(1, rows.size());
    EXPECT_TRUE(rows[0].startsWith("1|1.0|1|9|")) << rows[0].toStdString();

    // Neither finds a row any more, which is no failure.
    EXPECT_TRUE(gone.erase(store.db));
    EXPECT_TRUE(gone.update(store.db));
    EXPECT_EQ(1, store.rows(VERSION_ROWS).size());
}

TEST(ApplicationStore, TextsOutsideLatin1ComeBackAsQuestionMarks)
{
    StoreFile store;
    // The name's last character is outside Latin-1 and becomes "?". The base URL fits Latin-1, so
    // the lookup matches the stored text.
    storedApplication(store.db, QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac"), QString::fromUtf8("/\xc3\xa9"));
    YDApplication found = YDApplication::getByBaseURL(store.db, QString::fromUtf8("/\xc3\xa9"));
    EXPECT_EQ(QString::fromUtf8("Caf\xc3\xa9 ?"), found.getName());
    EXPECT_EQ(1, found.getPersistencyId());
}

TEST(ApplicationStore, StoreWithoutSchemaFailsWithLogLines)
{
    // The file has no tables, so every statement fails with SQLite's "no such table".
    StoreFile store(StoreFile::WithoutSchema);
    LogCapture log;
    YDApplicationVersion v = version("1.0", 1);
    EXPECT_FALSE(v.store(store.db));
    EXPECT_FALSE(v.update(store.db));
    EXPECT_FALSE(v.erase(store.db));
    EXPECT_TRUE(YDApplicationVersion::getApplicationVersionsList(store.db).isEmpty());
    EXPECT_TRUE(YDApplicationVersion::getByApplicationId(store.db, 1).isEmpty());
    // Each version operation writes one ERROR line with its name and the SQLite message.
    EXPECT_EQ(QList<QByteArray>({
                  "ERROR] YDApplicationVersion::store(): no such table: APPLICATION_VERSION ",
                  "ERROR] YDApplicationVersion::update(): no such table: APPLICATION_VERSION ",
                  "ERROR] YDApplicationVersion::erase(): no such table: APPLICATION_VERSION ",
                  "ERROR] YDApplicationVersion::getApplicationVersionsList(): no such table: APPLICATION_VERSION ",
                  "ERROR] YDApplicationVersion::getByApplicationId(): no such table: APPLICATION_VERSION ",
              }),
              log.lines());

    // The application operations fail without a log line.
    YDApplication app("Shop", "/shop");
    EXPECT_FALSE(app.store(store.db));
    EXPECT_EQ(-1, app.getPersistencyId());
    EXPECT_FALSE(app.erase(store.db));
    EXPECT_EQ(-1, YDApplication::getByBaseURL(store.db, "/shop").getPersistencyId());
    EXPECT_TRUE(YDApplication::getApplicationsList(store.db).isEmpty());
    // The application calls added no line to the five.
    EXPECT_EQ(5, log.lines().size());
}

TEST(ApplicationStore, ReadOnlyFileRefusesWritesButStillReads)
{
    StoreFile store;
    YDApplication shop = storedApplication(store.db, "Shop", "/shop");
    YDApplicationVersion stored = version("1.0", shop.getPersistencyId());
    ASSERT_TRUE(stored.store(store.db));
    store.db.openDb(""); // let go of the file before its permissions change

    ReadOnlyFile readOnly(store.path());
    YDDatabase db;
    // The file can still be opened for reading; writes fail at their first statement.
    ASSERT_TRUE(db.openDb(store.path().constData())) << db.errorString();
    YDApplication blog("Blog", "/blog");
    EXPECT_FALSE(blog.store(db));
    EXPECT_FALSE(shop.erase(db));
    YDApplicationVersion fresh = version("2.0", shop.getPersistencyId());
    EXPECT_FALSE(fresh.store(db));
    // A failed insert leaves the record unstored.
    EXPECT_EQ(-1, fresh.getId());
    stored.setStatus(5);
    LogCapture log;
    // The row for 1.0 exists, so store() takes the update path: it logs the DBG1 line, then fails
    // with SQLite's read-only message.
    EXPECT_FALSE(stored.store(db));
    EXPECT_EQ(QList<QByteArray>({"DBG1] Updating application ID 1 with version 1.0 ",
                                 "ERROR] YDApplicationVersion::update(): attempt to write a readonly database "}),
              log.lines());
    EXPECT_FALSE(stored.erase(db));

    EXPECT_EQ(1, YDApplication::getApplicationsList(db).size());
    EXPECT_EQ(1, shop.getApplicationVersions(db).size());
    // Reads still work, and the stored status is still the 1 from before.
    EXPECT_EQ(1, shop.getApplicationVersions(db).first().getStatus());
}

TEST(ApplicationStore, CorruptFileIsReportedAsFailure)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("corrupt.db").toLocal8Bit();
    QFile file(QString::fromLocal8Bit(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes with no SQLite header.
    file.write(QByteArray(4096, 'x'));
    file.close();

    YDDatabase db;
    // The result is left unchecked; createSchema() is where the file is expected to fail.
    db.openDb(path.constData());
    EXPECT_FALSE(db.createSchema());
    EXPECT_EQ(QByteArray("file is not a database"), db.errorString());

    YDApplication app("Shop", "/shop");
    // Every operation after that fails or reads nothing.
    EXPECT_FALSE(app.store(db));
    EXPECT_FALSE(app.erase(db));
    EXPECT_EQ(-1, YDApplication::getByBaseURL(db, "/shop").getPersistencyId());
    EXPECT_TRUE(YDApplication::getApplicationsList(db).isEmpty());
    YDApplicationVersion v = version("1.0", 1);
    EXPECT_FALSE(v.store(db));
    EXPECT_FALSE(v.update(db));
    EXPECT_FALSE(v.erase(db));
    EXPECT_TRUE(YDApplicationVersion::getApplicationVersionsList(db).isEmpty());
    EXPECT_TRUE(app.getApplicationVersions(db).isEmpty());
}
