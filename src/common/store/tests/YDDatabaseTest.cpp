/*
 * Tests YDDatabase and its prepared statements against real database files made by StoreFile,
 * checking results through the fixture's separate connection. They cover schema creation and its
 * repetition, unopened and unopenable databases, released file descriptors, binding and reading
 * texts, integers and bytes, reset, failed prepares and steps, transactions, and waiting on
 * another connection's lock.
 */
#include "StoreFile.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace {

// Lists the schema in creation order. Names starting with sqlite_ are left out, which hides
// SQLite's own objects such as the sequence table that AUTOINCREMENT needs and the automatic
// indexes for UNIQUE columns.
const char* const SCHEMA_OBJECTS =
    "select type, name, sql from sqlite_master where name not like 'sqlite_%' order by rowid";

// Counts the entries of /proc/self/fd, the descriptors this process has open, so it works only
// where that directory exists, as on Linux.
int openDescriptors()
{
    return int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

} // namespace

TEST(YDDatabase, CreateSchemaMakesTheTwoTablesAndThreeIndexes)
{
    StoreFile store;
    // SQLite keeps each statement's text, with "IF NOT EXISTS" dropped and the keywords
    // before the name in capitals.
    EXPECT_EQ(QStringList({
                  "table|APPLICATION_VERSION|CREATE TABLE APPLICATION_VERSION (    id INTEGER NOT NULL  UNIQUE  "
                  "PRIMARY KEY AUTOINCREMENT,    version text,    application_id INTEGER NOT NULL,    status "
                  "INTEGER NOT NULL,    LAST_UPDATED INTEGER NOT NULL,    INSTALLED_PATH TEXT,    USER_PARAMS "
                  "TEXT,    YD_PARAMS TEXT)",
                  "table|APPLICATIONS|CREATE TABLE APPLICATIONS (    id INTEGER NOT NULL  UNIQUE  PRIMARY KEY "
                  "AUTOINCREMENT,    name text,    base_url text)",
                  "index|STATUS_IDX|CREATE INDEX STATUS_IDX on APPLICATION_VERSION(status)",
                  "index|BASE_URL_IDX|CREATE INDEX BASE_URL_IDX on APPLICATIONS(base_url)",
                  "index|APP_VERSION_UNIQ_IDX|CREATE INDEX APP_VERSION_UNIQ_IDX on "
                  "APPLICATION_VERSION(version,application_id)",
              }),
              store.rows(SCHEMA_OBJECTS));
}

TEST(YDDatabase, CreateSchemaAgainChangesNothing)
{
    StoreFile store;
    // A row in place shows that running createSchema again, on this connection and on a second
    // one, neither drops nor recreates the table.
    ASSERT_TRUE(store.exec("insert into APPLICATIONS values(NULL, 'Shop', '/shop')"));
    const QStringList before = store.rows(SCHEMA_OBJECTS);

    EXPECT_TRUE(store.db.createSchema());
    YDDatabase other;
    ASSERT_TRUE(other.openDb(store.path().constData()));
    EXPECT_TRUE(other.createSchema());

    EXPECT_EQ(before, store.rows(SCHEMA_OBJECTS));
    EXPECT_EQ(QStringList({"1|Shop|/shop"}), store.rows("select * from APPLICATIONS"));
}

TEST(YDDatabase, CreateSchemaStopsAtTheFirstFailingStatement)
{
    StoreFile store(StoreFile::WithoutSchema);
    // The table statement passes over an existing view of that name, but a view cannot
    // be indexed.
    ASSERT_TRUE(store.exec("create view APPLICATIONS as select 1 as id, 2 as name, 3 as base_url"));

    // The statements run in the order the first test lists: both tables pass, STATUS_IDX on
    // APPLICATION_VERSION is created, and BASE_URL_IDX on the view fails. APP_VERSION_UNIQ_IDX is
    // never reached, so STATUS_IDX is the only index left.
    EXPECT_FALSE(store.db.createSchema());
    EXPECT_NE(0, store.db.error());
    EXPECT_EQ(QStringList({"STATUS_IDX"}), store.rows("select name from sqlite_master where type='index' "
                                                      "and name not like 'sqlite_%'"));
}

TEST(YDDatabase, OpenFailsWhereNoFileCanBeCreated)
{
    YDDatabase db;
    EXPECT_FALSE(db.openDb("/nonexistent-directory/sub/store.db"));
    EXPECT_NE(0, db.error());
    EXPECT_STRNE("", db.errorString());

    // Nothing that follows may crash.
    YDDatabasePreparedStatementPtr s(db.prepare("select 1"));
    EXPECT_FALSE(s->step());
    EXPECT_FALSE(s->hasRow());
    EXPECT_FALSE(db.createSchema());
    db.begin();
    db.rollback();
}

TEST(YDDatabase, UnopenedDatabaseFailsCleanly)
{
    YDDatabase db;
    // Without openDb the object already reports an error, and every call below is expected to give
    // a neutral value.
    EXPECT_NE(0, db.error());
    EXPECT_STRNE("", db.errorString());
    YDDatabasePreparedStatementPtr s(db.prepare("select 1"));
    EXPECT_FALSE(s->step());
    EXPECT_EQ(0, s->getInt(0));
    EXPECT_TRUE(s->getString(0).isEmpty());
    EXPECT_FALSE(db.createSchema());
    EXPECT_EQ(0, db.lastRowId());
}

TEST(YDDatabase, ClosingReleasesTheFile)
{
    StoreFile store;
    // Twenty rounds make any descriptor left behind in each round show up in the final count.
    const int before = openDescriptors();
    for (int i = 0; i < 20; ++i) {
        YDDatabase db;
        ASSERT_TRUE(db.openDb(store.path().constData()));
        ASSERT_TRUE(db.openDb(store.path().constData())); // reopening closes the first
        YDDatabasePreparedStatementPtr s(db.prepare("select * from APPLICATIONS"));
        s->step();
    }
    EXPECT_EQ(before, openDescriptors());
}

TEST(YDDatabasePreparedStatement, BindsAndReadsTextsAsLatin1)
{
    StoreFile store;
    ASSERT_TRUE(store.exec("create table T (a, b, c)"));
    YDDatabasePreparedStatementPtr insert(store.db.prepare("insert into T values (?, ?, ?)"));
    insert->bindValue(QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"), 1);
    insert->bindValue(-7, 2);
    // The value does not fit in a signed 32-bit int, so reading it back checks that all 64 bits
    // were kept.
    insert->bindValue(qint64(4102444800), 3);
    ASSERT_TRUE(insert->step());
    EXPECT_FALSE(insert->hasRow());

    // Characters outside Latin-1 are expected to come back as question marks, both through the
    // fixture's connection and through getString.
    EXPECT_EQ(QStringList({QString::fromLatin1("caf\xe9 ? ??|-7|4102444800")}), store.rows("select * from T"));

    YDDatabasePreparedStatementPtr select(store.db.prepare("select a, b, c, NULL from T"));
    ASSERT_TRUE(select->step());
    ASSERT_TRUE(select->hasRow());
    EXPECT_EQ(QString::fromUtf8("caf\xc3\xa9 ? ??"), select->getString(0));
    EXPECT_EQ(-7, select->getInt(1));
    EXPECT_EQ(qint64(4102444800), select->getInt64(2));
    EXPECT_TRUE(select->getString(3).isEmpty());
    EXPECT_EQ(0, select->getInt(3));
    // Past the last row step still succeeds, but hasRow turns false.
    EXPECT_TRUE(select->step());
    EXPECT_FALSE(select->hasRow());
}

TEST(YDDatabasePreparedStatement, BindsAndReadsBytesAsTheyAre)
{
    StoreFile store;
    ASSERT_TRUE(store.exec("create table T (a)"));
    // Fourteen bytes with zeros at both ends, so any handling that stops at a zero byte would cut
    // the value short.
    const QByteArray bytes("\x00\xff\xe2\x82\xac#!/bin/sh\n\x00", 14);
    YDDatabasePreparedStatementPtr insert(store.db.prepare("insert into T values (?)"));
    for (const QByteArray& value : {bytes, QByteArray()}) {
        // The statement is reset before each binding so that it can be stepped again for the
        // second, empty value.
        insert->reset();
        insert->bindBytes(value, 1);
        ASSERT_TRUE(insert->step());
    }
    YDDatabasePreparedStatementPtr select(store.db.prepare("select a, typeof(a) from T order by rowid"));
    ASSERT_TRUE(select->step());
    EXPECT_EQ(bytes, select->getBytes(0));
    EXPECT_EQ("blob", select->getString(1));
    ASSERT_TRUE(select->step());
    EXPECT_EQ(QByteArray(), select->getBytes(0));
}

TEST(YDDatabasePreparedStatement, ResetRewindsAndClearsBindings)
{
    StoreFile store;
    YDDatabasePreparedStatementPtr s(store.db.prepare("select ?"));
    s->bindValue(5, 1);
    ASSERT_TRUE(s->step());
    EXPECT_EQ(5, s->getInt(0));
    s->reset();
    ASSERT_TRUE(s->step());
    ASSERT_TRUE(s->hasRow());
    EXPECT_EQ("", s->getString(0)); // the binding is gone: NULL
}

TEST(YDDatabasePreparedStatement, FailedPrepareIsReportedAndInert)
{
    StoreFile store;
    YDDatabasePreparedStatementPtr s(store.db.prepare("select * from NO_SUCH_TABLE"));
    // The failed prepare's error stays readable on the database; the next successful prepare
    // brings error back to 0.
    EXPECT_EQ(SQLITE_ERROR, store.db.error());
    EXPECT_STREQ("no such table: NO_SUCH_TABLE", store.db.errorString());
    // Binding, resetting and stepping a statement that failed to prepare must have no effect.
    s->bindValue(1, 1);
    s->bindValue("x", 2);
    s->reset();
    EXPECT_FALSE(s->step());
    EXPECT_FALSE(s->hasRow());

    YDDatabasePreparedStatementPtr good(store.db.prepare("select 1"));
    EXPECT_EQ(0, store.db.error());
}

TEST(YDDatabasePreparedStatement, StepFailsOnAConstraintViolation)
{
    StoreFile store;
    // The NULL given for application_id breaks its NOT NULL constraint, so step must report
    // failure.
    YDDatabasePreparedStatementPtr s(store.db.prepare("insert into APPLICATION_VERSION values (NULL, 'v', NULL, 0, 0, '', '', '')"));
    EXPECT_FALSE(s->step());
    EXPECT_FALSE(s->hasRow());
}

TEST(YDDatabase, TransactionsAndLastRowId)
{
    StoreFile store;
    store.db.begin();
    YDDatabasePreparedStatementPtr first(store.db.prepare("insert into APPLICATIONS values(NULL, 'a', '/a')"));
    ASSERT_TRUE(first->step());
    EXPECT_EQ(1, store.db.lastRowId());
    // Rolling back also undoes the AUTOINCREMENT counter, so the next insert again gets id 1.
    store.db.rollback();
    EXPECT_TRUE(store.rows("select * from APPLICATIONS").isEmpty());

    store.db.begin();
    YDDatabasePreparedStatementPtr second(store.db.prepare("insert into APPLICATIONS values(NULL, 'b', '/b')"));
    ASSERT_TRUE(second->step());
    store.db.commit();
    EXPECT_EQ(QStringList({"1|b|/b"}), store.rows("select * from APPLICATIONS"));
    EXPECT_EQ(1, store.db.lastRowId());
}

TEST(YDDatabase, WriterWaitsForAnotherConnectionsLock)
{
    StoreFile store;
    YDDatabase holder;
    ASSERT_TRUE(holder.openDb(store.path().constData()));
    holder.begin();
    YDDatabasePreparedStatementPtr lock(holder.prepare("insert into APPLICATIONS values(NULL, 'held', '/held')"));
    ASSERT_TRUE(lock->step());

    // The lock is released well within the waiting time; the second writer must get
    // through instead of failing at once with "database is locked".
    std::atomic<bool> writing(false);
    // The releaser waits for the main thread's signal and then keeps the lock 200 ms longer before
    // committing. This way the lock is normally still held when the main thread's step starts.
    std::thread releaser([&] {
        while (!writing)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder.commit();
    });
    writing = true;
    YDDatabasePreparedStatementPtr write(store.db.prepare("insert into APPLICATIONS values(NULL, 'w', '/w')"));
    const bool written = write->step();
    releaser.join();

    EXPECT_TRUE(written) << store.db.errorString();
    // The held row commits first and gets id 1; the waiting write follows with id 2.
    EXPECT_EQ(QStringList({"1|held|/held", "2|w|/w"}), store.rows("select * from APPLICATIONS"));
}
