#include "DeploymentTest.h"
#include "JsonString.h"
#include "TestPackage.h"
#include "YDCrashPoint.h"
#include "YDRegistryCheck.h"
#include "YException.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every changing command is run in a child process that ends abruptly at its first,
// second, third... crash point, until it gets through; after each crash a restart must
// show the state before the command or the state after it, and a retry from the state
// before must succeed. The registry check of a daemon's start passes whatever the crash
// left.
class CrashRecoveryTest : public DeploymentTest
{
protected:
    struct Scenario
    {
        const char* name;
        std::function<void()> setUp;
        QByteArray request;
    };

    // A package zipped once and staged as often as the scenarios need it.
    QString package(const QString& name, const QString& version, const QByteArray& page = QByteArray())
    {
        auto package = std::make_unique<TestPackage>(name, version);
        if (!page.isEmpty())
            package->addFile("data/index.html", page);
        const QString zip = package->build();
        _packages.push_back(std::move(package));
        return zip;
    }

    // A package whose scripts/ holds these executable scripts; WITNESS stands for the
    // directory where scripts note their process ids.
    QString scriptedPackage(const QString& version, const QMap<QString, QByteArray>& scripts)
    {
        QDir().mkpath(path("witness"));
        ::chmod(QFile::encodeName(path("witness")).constData(), 0777);
        auto package = std::make_unique<TestPackage>("Shop", version);
        for (auto script = scripts.begin(); script != scripts.end(); ++script)
            package->addExecutable("scripts/" + script.key(), QByteArray(script.value()).replace("WITNESS", path("witness").toUtf8()));
        const QString zip = package->build();
        _packages.push_back(std::move(package));
        return zip;
    }

    // No script that a crashed run started is still running after the restart.
    void expectNoScriptRunning()
    {
        QFile pids(path("witness/pids"));
        if (!pids.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray& pid : pids.readAll().split('\n')) {
            QFile stat("/proc/" + pid.trimmed() + "/stat");
            if (!pid.trimmed().isEmpty() && stat.open(QIODevice::ReadOnly)) {
                const QByteArray line = stat.readAll();
                EXPECT_EQ("Z", line.mid(line.lastIndexOf(')') + 2, 1)) << "script " << pid.constData() << " still runs";
            }
        }
        EXPECT_TRUE(QDir(path("running-scripts")).isEmpty());
    }

    void succeed(const QByteArray& request)
    {
        const QJsonObject result = call(request);
        EXPECT_EQ(1, result["status"].toInt()) << request.constData() << " -> "
                                               << result["errorString"].toString().toStdString();
    }

    void stageFile(const QString& zip, const QString& baseUrl)
    {
        succeed(stageRequest(zip, "{\"baseUrl\":" + jsonString(baseUrl).toUtf8() + "}"));
    }

    // An empty data directory, as for a daemon's first start.
    void clear()
    {
        stop();
        QDir(path("apps")).removeRecursively();
        for (const char* file : {"registry.db", "registry.db-wal", "registry.db-shm", "registry.db-journal"})
            QFile::remove(path(file));
        start();
    }

    // Runs the request in a child that ends at the n-th crash point, then restarts here.
    // True when the child crashed, false when it got through.
    bool crashesAt(int n, const QByteArray& request)
    {
        stop();
        const pid_t child = ::fork();
        if (child == 0) {
            start();
            YDCrashPoint::arm(n);
            const QJsonObject result = QJsonDocument::fromJson(answer(request)).object();
            ::_exit(result["status"].toInt() == 1 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // What a crash leaves is never taken for a damaged registry.
        try {
            YDRegistryCheck::requireSound(path("registry.db"), path("apps"));
        } catch (const YException& e) {
            ADD_FAILURE() << "the registry check refuses: " << e.what();
        }
        start();
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_NE(1, WEXITSTATUS(status)) << "the command failed without a crash";
        return WEXITSTATUS(status) == YDCrashPoint::EXIT_CODE;
    }

    // Registry and files as lines of text: every version with its status and parameters,
    // every file with its contents, every link with its target, hidden ones included.
    QStringList state()
    {
        QStringList lines;
        const QJsonObject products = QJsonDocument::fromJson(answer(R"({"cmd":"getProducts"})")).object();
        for (const QJsonValue& product : products) {
            for (const QJsonValue& version : product["versions"].toObject()) {
                lines.append(QString("%1@%2 %3 status %4 %5")
                                 .arg(version["baseUrl"].toString(), version["version"].toString(),
                                      version["name"].toString())
                                 .arg(version["status"].toInt())
                                 .arg(version["userParams"].toString()));
            }
        }
        const QDir apps(path("apps"));
        QDirIterator files(apps.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QFileInfo file(files.next());
            const QString name = apps.relativeFilePath(file.filePath());
            if (file.isSymLink())
                lines.append(name + " -> " + file.symLinkTarget().section('/', -1));
            else if (file.isDir())
                lines.append(name + "/");
            else {
                QFile contents(file.filePath());
                contents.open(QIODevice::ReadOnly);
                lines.append(name + ": " + QString::fromUtf8(contents.readAll()).trimmed());
            }
        }
        lines.sort();
        EXPECT_TRUE(_registry->journal().isEmpty());
        return lines;
    }

    void runWithCrashes(const Scenario& scenario)
    {
        SCOPED_TRACE(scenario.name);
        clear();
        scenario.setUp();
        const QStringList before = state();
        succeed(scenario.request);
        const QStringList after = state();
        ASSERT_NE(before, after);

        int crashes = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE(QString("crash at point %1").arg(n).toStdString());
            clear();
            scenario.setUp();
            const bool crashed = crashesAt(n, scenario.request);
            expectNoScriptRunning();
            const QStringList recovered = state();
            if (!crashed) {
                EXPECT_EQ(after, recovered);
                break;
            }
            ++crashes;
            if (recovered == before) {
                succeed(scenario.request);
                EXPECT_EQ(after, state());
            } else {
                EXPECT_EQ(after, recovered) << "neither the state before nor the one after";
            }
        }
        // Every command has points before its commit, at it and after it.
        EXPECT_GE(crashes, 3);
    }

    // Shop 1.0 and 1.1 at /shop, 1.0 active.
    void stageTwoAndActivateOne()
    {
        stageFile(_shop10, "/shop");
        stageFile(_shop11, "/shop");
        succeed(idRequest("activate", "/shop@1.0"));
    }

    std::vector<std::unique_ptr<TestPackage>> _packages;
    const QString _shop10 = package("Shop", "1.0");
    const QString _shop11 = package("Shop", "1.1");
    const QString _shop10Again = package("Shop", "1.0", "<p>1.0 again</p>");
    const QString _blog = package("Blog", "2.0");
};

} // namespace

TEST_F(CrashRecoveryTest, EveryStepOfAStageRecoversToBeforeOrAfter)
{
    const Scenario scenarios[] = {
        {"first stage of a new base URL", [] {}, stageRequest(_shop10, R"({"baseUrl":"\/shop"})", R"({"v":"1"})")},
        {"first stage of a nested base URL", [&] { stageFile(_blog, "/blog"); },
         stageRequest(_shop10, R"({"baseUrl":"\/apps\/shop"})")},
        {"stage of a new version beside an active one", [&] {
             stageFile(_shop10, "/shop");
             succeed(idRequest("activate", "/shop@1.0"));
         },
         stageRequest(_shop11, R"({"baseUrl":"\/shop"})")},
        {"stage replacing a staged version", [&] { stageFile(_shop10, "/shop"); },
         stageRequest(_shop10Again, R"({"baseUrl":"\/shop"})", R"({"v":"2"})")},
    };
    for (const Scenario& scenario : scenarios)
        runWithCrashes(scenario);
}

TEST_F(CrashRecoveryTest, EveryStepOfAnActivationOrRollbackRecoversToBeforeOrAfter)
{
    const Scenario scenarios[] = {
        {"first activation", [&] { stageFile(_shop10, "/shop"); }, idRequest("activate", "/shop@1.0")},
        {"activation replacing the active version", [&] { stageTwoAndActivateOne(); },
         idRequest("activate", "/shop@1.1")},
        {"rollback", [&] {
             stageTwoAndActivateOne();
             succeed(idRequest("activate", "/shop@1.1"));
         },
         idRequest("rollback", "/shop")},
    };
    for (const Scenario& scenario : scenarios)
        runWithCrashes(scenario);
}

TEST_F(CrashRecoveryTest, EveryStepOfARemoveRecoversToBeforeOrAfter)
{
    const Scenario scenarios[] = {
        {"remove", [&] {
             stageTwoAndActivateOne();
             stageFile(_blog, "/blog");
         },
         idRequest("remove", "/shop")},
        {"remove of a nested base URL", [&] {
             stageFile(_blog, "/apps/blog");
             stageFile(_shop10, "/apps/shop");
         },
         idRequest("remove", "/apps/blog")},
    };
    for (const Scenario& scenario : scenarios)
        runWithCrashes(scenario);
}

// A crash while a script runs (or right after it) recovers like any other: the stage is
// undone, the switch not made, and the script is killed at the restart.
TEST_F(CrashRecoveryTest, ACrashWhileAScriptRunsRecoversToBeforeOrAfter)
{
    const QByteArray note = "#!/bin/sh\necho $$ >> WITNESS/pids\nsleep 0.2\n";
    const QMap<QString, QByteArray> scripts = {
        {"stage", note + "echo configured > config.txt\n"},
        {"activate", note},
        {"run-once", note},
    };
    const QString shop10 = scriptedPackage("1.0", scripts);
    const QString shop11 = scriptedPackage("1.1", scripts);
    const Scenario scenarios[] = {
        {"stage with a stage script", [] {}, stageRequest(shop10, R"({"baseUrl":"\/shop"})")},
        {"stage with a stage script replacing a staged version", [&] { stageFile(_shop10, "/shop"); },
         stageRequest(shop10, R"({"baseUrl":"\/shop"})")},
        {"activation with run-once and activate scripts", [&] {
             stageFile(shop10, "/shop");
             stageFile(shop11, "/shop");
             succeed(idRequest("activate", "/shop@1.0"));
         },
         R"({"cmd":"activate","productId":"\/shop@1.1","execRunOnceScripts":1})"},
        {"rollback with an activate script", [&] {
             stageFile(shop10, "/shop");
             stageFile(shop11, "/shop");
             succeed(idRequest("activate", "/shop@1.0"));
             succeed(idRequest("activate", "/shop@1.1"));
         },
         idRequest("rollback", "/shop")},
    };
    for (const Scenario& scenario : scenarios)
        runWithCrashes(scenario);
}
