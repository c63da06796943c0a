#include "DeploymentTest.h"

#include "TestPackage.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Every path below the directory, with a link's target, so that a change shows.
QStringList treeOf(const QString& dir)
{
    QStringList entries;
    QDirIterator all(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                     QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString path = all.next();
        entries.append(path + " " + QFile::symLinkTarget(path));
    }
    entries.sort();
    return entries;
}

void dropTable(const QString& registryPath, const char* table)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(registryPath.toUtf8().constData(), &db));
    char* error = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, QByteArray("DROP TABLE ").append(table).constData(), nullptr, nullptr, &error))
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

} // namespace

// A registry that fails under a running daemon (a table gone, here) fails every command
// that reads what fails: none of them may take the failure for an empty answer and go on
// to change files, as remove once did, deleting an application's files.
TEST_F(DeploymentTest, ACommandThatMeetsARegistryErrorChangesNoFile)
{
    for (const char* table : {"APPLICATION_VERSION", "APPLICATIONS"}) {
        SCOPED_TRACE(table);
        stop();
        QDir(path("apps")).removeRecursively();
        for (const char* file : {"registry.db", "registry.db-wal", "registry.db-shm"})
            QFile::remove(path(file));
        start();
        stage("Shop", "1.0");
        stage("Shop", "1.1");
        expectSuccess(idRequest("activate", "/shop@1.0"));
        TestPackage other("Shop", "1.2");
        const QString otherPath = other.build();
        const QStringList before = treeOf(path("apps"));
        ASSERT_TRUE(currentTarget("/shop").endsWith("/shop/1.0"));

        dropTable(path("registry.db"), table);
        // The first statement after the change learns of it; the reads after it fail
        // for the table that is gone.
        EXPECT_EQ(0, call(idRequest("getProductById", "/shop"))["status"].toInt());
        for (const QByteArray& request : {idRequest("remove", "/shop"), idRequest("activate", "/shop@1.1"),
                                          idRequest("rollback", "/shop"),
                                          stageRequest(otherPath, R"({"baseUrl":"/shop"})")}) {
            const QJsonObject answer = call(request);
            EXPECT_EQ(0, answer["status"].toInt()) << request.constData();
            EXPECT_TRUE(answer["errorString"].toString().startsWith("The registry is unable to"))
                << answer["errorString"].toString().toStdString();
            EXPECT_EQ(before, treeOf(path("apps"))) << request.constData();
        }
        EXPECT_EQ(0, call(idRequest("getProductById", "/shop"))["status"].toInt());
        EXPECT_TRUE(call(R"({"cmd":"getProducts"})").contains("errorString"));
    }
}
