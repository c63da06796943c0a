#include "DeploymentTest.h"
#include "JsonString.h"
#include "TestPackage.h"
#include "YDDaemonError.h"
#include "YDPackageScripts.h"
#include "YDZipExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray SH = "#!/bin/sh\n";

// A script of a test package: scripts/<name>, executable unless said otherwise.
struct Script
{
    QString name;
    QByteArray contents;
    bool executable = true;
};

// Packages with scripts, run by a daemon whose scripts may take one second. The scripts
// leave what they saw in a witness directory that the script user may write to; the text
// WITNESS in a script stands for its path.
class PackageScriptsTest : public DeploymentTest
{
protected:
    void SetUp() override
    {
        DeploymentTest::SetUp();
        QDir().mkpath(witness(""));
        ::chmod(QFile::encodeName(witness("")).constData(), 0777);
        _service->packageScripts().setTimeLimit(std::chrono::milliseconds(1000));
    }

    QString witness(const QString& name) const { return path("witness/" + name); }

    QByteArray witnessed(const QString& name) const
    {
        QFile file(witness(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString package(const QString& version, const std::vector<Script>& scripts)
    {
        auto package = std::make_unique<TestPackage>("Shop", version);
        for (const Script& script : scripts) {
            const QByteArray contents = QByteArray(script.contents).replace("WITNESS", witness("").toUtf8());
            if (script.executable)
                package->addExecutable("scripts/" + script.name, contents);
            else
                package->addFile("scripts/" + script.name, contents);
        }
        const QString zip = package->build();
        _packages.push_back(std::move(package));
        return zip;
    }

    QJsonObject stageAt(const QString& baseUrl, const QString& version, const std::vector<Script>& scripts,
                        const QByteArray& userParams = "{}")
    {
        return call(stageRequest(package(version, scripts), "{\"baseUrl\":" + jsonString(baseUrl).toUtf8() + "}",
                                 userParams));
    }

    static QByteArray activateRequest(const QString& id, bool runOnce)
    {
        return "{\"cmd\":\"activate\",\"productId\":" + jsonString(id).toUtf8()
               + ",\"execRunOnceScripts\":" + (runOnce ? "1" : "0") + "}";
    }

    // Nothing that a command in progress makes: no staging or run directories.
    QStringList hiddenEntries() const
    {
        return QDir(path("apps")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            .filter(QRegularExpression("^\\."));
    }

    static bool isRunning(pid_t pid)
    {
        QFile stat(QString("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
    }

    static QString owner(const QString& file)
    {
        struct stat status;
        if (::stat(QFile::encodeName(file).constData(), &status) != 0)
            return "missing";
        const passwd* entry = ::getpwuid(status.st_uid);
        return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(status.st_uid);
    }

    static QString scriptUser()
    {
        if (::geteuid() == 0)
            return SCRIPT_USER;
        return QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    }

    std::vector<std::unique_ptr<TestPackage>> _packages;
};

// Each hook writes a line with what it was told; the stage script also writes the
// configuration from the parameters, and run-once is a PHP script.
TEST_F(PackageScriptsTest, HooksRunWithTheirVersionInItsFolderAndRunOnceOnlyOnce)
{
    const QByteArray line = "echo \"$YARL_HOOK $YARL_BASE_URL@$YARL_VERSION prev=$YARL_PREVIOUS_VERSION"
                            " cwd=$(pwd) app=$YARL_APP_DIR user=$(id -un)\" >> WITNESS/hooks\n";
    const std::vector<Script> scripts = {
        {"stage", SH + line + "cp \"$YARL_PARAMS_FILE\" config.json\n"},
        {"activate", SH + line},
        {"run-once.php", "<?php\nfile_put_contents('WITNESS/hooks', getenv('YARL_HOOK') . ' ' . getenv('YARL_BASE_URL')"
                         " . '@' . getenv('YARL_VERSION') . ' prev=' . getenv('YARL_PREVIOUS_VERSION') . ' cwd='"
                         " . getcwd() . \"\\n\", FILE_APPEND);\n"},
        {"lib/unused.sh", "exit 1\n"},
        {"lib/empty", ""},
    };
    ASSERT_EQ(1, stageAt("/shop", "1.0", scripts, R"({"title":"B\u00fcro & Co"})")["status"].toInt());
    expectSuccess(activateRequest("/shop@1.0", true));
    ASSERT_EQ(1, stageAt("/shop", "1.1", scripts)["status"].toInt());
    expectSuccess(activateRequest("/shop@1.1", true));
    expectSuccess(activateRequest("/shop@1.1", true)); // active, and its run-once script ran
    expectSuccess(activateRequest("/shop@1.0", true)); // its run-once script ran too
    expectSuccess(idRequest("rollback", "/shop"));

    const QString apps = path("apps");
    const QString user = scriptUser();
    const auto shell = [&](const char* hook, const char* version, const char* previous) {
        return QString("%1 /shop@%2 prev=%3 cwd=%4/shop/%2 app=%4/shop/%2 user=%5")
            .arg(hook, version, previous, apps, user);
    };
    const auto php = [&](const char* version, const char* previous) {
        return QString("run-once /shop@%1 prev=%2 cwd=%3/shop/%1").arg(version, previous, apps);
    };
    EXPECT_EQ(QStringList({shell("stage", "1.0", ""), php("1.0", ""), shell("activate", "1.0", ""),
                           shell("stage", "1.1", "1.0"), php("1.1", "1.0"), shell("activate", "1.1", "1.0"),
                           shell("activate", "1.0", "1.1"), shell("activate", "1.1", "1.0")}),
              QString::fromUtf8(witnessed("hooks")).split('\n', Qt::SkipEmptyParts));

    QFile config(path("apps/shop/1.0/config.json"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonObject({{"title", QString::fromUtf8("B\xc3\xbcro & Co")}}),
              QJsonDocument::fromJson(config.readAll()).object());
    // The version's files belong to the script user, so that its scripts may write there.
    EXPECT_EQ(user, owner(path("apps/shop/1.0/config.json")));
    EXPECT_EQ(user, owner(path("apps/shop/1.1/index.html")));
    EXPECT_FALSE(QFileInfo::exists(path("apps/shop/1.0/scripts")));
    EXPECT_EQ(QStringList(), hiddenEntries());
}

// Whatever goes wrong in a script, its command fails with a message that names the script
// and says how it ended, and changes nothing: a failed stage leaves no version and no
// files, a failed activate or run-once script leaves the active version live.
TEST_F(PackageScriptsTest, AFailingScriptFailsItsCommandAndChangesNothing)
{
    struct Misbehaviour
    {
        const char* what;
        QByteArray script;
        bool executable;
        QString message;
    };
    const Misbehaviour misbehaviours[] = {
        {"exits non-zero", SH + "echo starting\necho 'it broke' >&2\nexit 3\n", true,
         "failed with exit status 3. Its last output:\nstarting\nit broke"},
        {"is killed", SH + "kill -9 $$\n", true, "was killed by signal 9 (Killed)"},
        {"runs too long", SH + "sleep 30 &\necho $! > WITNESS/background\nwait\n", true,
         "ran past its time limit of 1 s and was killed"},
        {"is not executable", SH + "exit 0\n", false,
         "cannot be started: unable to start the program: Permission denied"},
        {"names a missing interpreter", "#!/nonexistent/interpreter\n", true,
         "cannot be started: unable to start the program: No such file or directory (does its #! line name an "
         "interpreter that is not installed?)"},
        {"prints a lot", SH + "seq 1 200000\necho 'last line' >&2\nexit 1\n", true,
         "failed with exit status 1. Its last output:\n"},
    };
    int cases = 0;
    for (const char* hook : {"stage", "activate", "run-once"}) {
        for (const Misbehaviour& misbehaviour : misbehaviours) {
            const QString baseUrl = QString("/case%1").arg(++cases);
            SCOPED_TRACE(QString("the %1 script %2 at %3").arg(hook, misbehaviour.what, baseUrl).toStdString());
            QFile::remove(witness("background"));
            const Script bad{hook, misbehaviour.script, misbehaviour.executable};
            QJsonObject answer;
            const QString id = baseUrl + (QString(hook) == "stage" ? "@1.0" : "@1.1");
            if (QString(hook) == "stage") {
                answer = stageAt(baseUrl, "1.0", {bad});
                EXPECT_EQ(2, call(idRequest("getProductById", baseUrl))["errorCode"].toInt());
                EXPECT_FALSE(QFileInfo::exists(path("apps" + baseUrl)));
            } else {
                ASSERT_EQ(1, stageAt(baseUrl, "1.0", {})["status"].toInt());
                expectSuccess(activateRequest(baseUrl + "@1.0", false));
                ASSERT_EQ(1, stageAt(baseUrl, "1.1", {bad})["status"].toInt());
                answer = call(activateRequest(id, true));
                EXPECT_EQ((QMap<QString, int>{{"1.0", ACTIVE}, {"1.1", STAGED}}), statuses(baseUrl));
                EXPECT_EQ(path("apps" + baseUrl + "/1.0"), currentTarget(baseUrl));
            }
            EXPECT_EQ(YD_ERROR_SERVER_ERR, answer["errorCode"].toInt());
            const QString message = answer["errorString"].toString();
            const QString expected = QString("The script scripts/%1 of %2 %3").arg(hook, id, misbehaviour.message);
            if (QByteArray(misbehaviour.what) == "prints a lot") {
                EXPECT_TRUE(message.startsWith(expected)) << message.left(200).toStdString();
                EXPECT_TRUE(message.endsWith("\n200000\nlast line")) << message.right(100).toStdString();
                EXPECT_LE(message.size() - expected.size(), 2048);
            } else {
                EXPECT_EQ(expected, message);
            }
            EXPECT_EQ(QStringList(), hiddenEntries());
            // Everything the script started was killed with it.
            const pid_t background = pid_t(witnessed("background").trimmed().toInt());
            if (background > 0) {
                EXPECT_FALSE(isRunning(background));
            }
        }
    }
    // A failed run-once script does not count as run; without the flag it does not run.
    expectSuccess(activateRequest("/case13@1.1", false));
    EXPECT_EQ((QMap<QString, int>{{"1.0", INACTIVE}, {"1.1", ACTIVE}}), statuses("/case13"));
}

// A stage whose time runs out while the scripts are read is told so, as one whose
// extraction runs out is: a time-out to try again, not a damaged package. The deadline
// passes at each of the reading's checks in turn, before a member and within its data.
TEST_F(PackageScriptsTest, ScriptsNotReadInTimeAreATimeOut)
{
    const QString zip = package("1", {{"stage", SH + "echo staged\n"}});
    for (int checksInTime = 0;; ++checksInTime) {
        SCOPED_TRACE(checksInTime);
        YDZipExtractor archive(zip);
        const auto start = YDZipExtractor::Clock::time_point();
        auto checks = std::make_shared<int>(0);
        archive.setDeadline(start + std::chrono::seconds(checksInTime),
                            [=] { return start + std::chrono::seconds(++*checks); });
        try {
            EXPECT_EQ(1, YDPackageScripts::read(archive, zip).size());
            EXPECT_GE(checksInTime, 2) << "read before its member and data were checked";
            break;
        } catch (const YDDaemonError& e) {
            EXPECT_EQ(YD_ERROR_TIMEOUT, e.errorCode());
            EXPECT_EQ("The package's scripts could not be read in time; nothing was staged, try again", e.errorString());
        }
        ASSERT_LT(checksInTime, 10);
    }
}

// The command's own time limit holds too: a script still running at the deadline is
// killed, and the command answers with a time-out and changes nothing.
TEST_F(PackageScriptsTest, AScriptStillRunningAtTheCommandsDeadlineIsKilledAndNothingChanges)
{
    _service->packageScripts().setTimeLimit(std::chrono::seconds(30));
    _commands = std::make_unique<YDDaemonCommands>(*_service, std::chrono::milliseconds(1500));
    const QJsonObject answer = stageAt("/shop", "1.0", {{"stage", SH + "echo $$ > WITNESS/pid\nsleep 30\n"}});
    EXPECT_EQ(YD_ERROR_TIMEOUT, answer["errorCode"].toInt());
    EXPECT_EQ("The script scripts/stage of /shop@1.0 was still running when the command's time was up; it was "
              "killed and the command changed nothing",
              answer["errorString"].toString());
    EXPECT_FALSE(isRunning(pid_t(witnessed("pid").trimmed().toInt())));
    EXPECT_FALSE(QFileInfo::exists(path("apps/shop")));
    EXPECT_EQ(QStringList(), hiddenEntries());
}

// Parameters, passwords among them, reach the script only through its private parameters
// file, which is gone after the run; shell characters in them are never interpreted.
TEST_F(PackageScriptsTest, ParametersReachTheScriptOnlyThroughItsPrivateFile)
{
    const QByteArray script = SH
                              + "cp /proc/$$/cmdline WITNESS/cmdline\n"
                                "cp /proc/$$/environ WITNESS/environ\n"
                                "cp \"$YARL_PARAMS_FILE\" WITNESS/params\n"
                                "stat -c '%a %U' \"$YARL_PARAMS_FILE\" > WITNESS/params-mode\n"
                                "echo \"$YARL_PARAMS_FILE\" > WITNESS/params-path\n"
                                "readlink /proc/$$/fd/0 > WITNESS/stdin\n";
    const QString password = "s3cr3t-pw;$(touch WITNESS/injected) `touch WITNESS/injected` '\"|&<>* \\n";
    const QJsonObject params{{"password", QString(password).replace("WITNESS", witness(""))}, {"note", "a b"}};
    const QByteArray paramsJson = QJsonDocument(params).toJson(QJsonDocument::Compact);
    for (const char* hook : {"stage", "activate", "run-once"}) {
        SCOPED_TRACE(hook);
        const QString baseUrl = QString("/") + hook;
        const QJsonObject staged = stageAt(baseUrl, "1.0", {{hook, script}}, paramsJson);
        ASSERT_EQ(1, staged["status"].toInt()) << staged["errorString"].toString().toStdString();
        expectSuccess(activateRequest(baseUrl, true));

        EXPECT_EQ(params, QJsonDocument::fromJson(witnessed("params")).object());
        EXPECT_EQ("600 " + scriptUser(), QString::fromUtf8(witnessed("params-mode")).trimmed());
        EXPECT_FALSE(QFileInfo::exists(QString::fromUtf8(witnessed("params-path")).trimmed()));
        EXPECT_FALSE(QFileInfo::exists(witness("injected")));
        EXPECT_EQ("/dev/null\n", witnessed("stdin"));
        EXPECT_FALSE(witnessed("cmdline").contains("s3cr3t")) << witnessed("cmdline").constData();
        QStringList names;
        for (const QByteArray& variable : witnessed("environ").split('\0')) {
            EXPECT_FALSE(variable.contains("s3cr3t")) << variable.constData();
            if (!variable.isEmpty())
                names.append(QString::fromUtf8(variable.left(variable.indexOf('='))));
        }
        names.sort();
        EXPECT_EQ(QStringList({"HOME", "LANG", "PATH", "YARL_APP_DIR", "YARL_BASE_URL", "YARL_HOOK", "YARL_PARAMS_FILE",
                               "YARL_PREVIOUS_VERSION", "YARL_VERSION"}),
                  names);
        for (const char* file : {"cmdline", "environ", "params", "params-mode", "params-path", "stdin"})
            QFile::remove(witness(file));
    }
}

// The script user can neither read the registry nor list the daemon's directory.
TEST_F(PackageScriptsTest, TheScriptUserCannotReadTheDaemonsFiles)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "scripts run as another user only under a daemon running as root";
    const QByteArray registry = path("registry.db").toUtf8();
    const QByteArray dataDir = path("").toUtf8();
    const QByteArray script = SH + "if head -c 1 '" + registry + "' >/dev/null 2>&1; then echo read the registry; exit 1; fi\n"
                              + "if ls '" + dataDir + "' >/dev/null 2>&1; then echo listed the data directory; exit 1; fi\n"
                              + "echo denied > WITNESS/denied\n";
    for (const char* hook : {"stage", "activate", "run-once"}) {
        SCOPED_TRACE(hook);
        const QString baseUrl = QString("/") + hook;
        const QJsonObject staged = stageAt(baseUrl, "1.0", {{hook, script}});
        ASSERT_EQ(1, staged["status"].toInt()) << staged["errorString"].toString().toStdString();
        expectSuccess(activateRequest(baseUrl, true));
        EXPECT_EQ("denied\n", witnessed("denied"));
        QFile::remove(witness("denied"));
    }
}

// A daemon running as root without a script user refuses packages with scripts, and a
// package whose scripts/ holds no hook is staged as before.
TEST_F(PackageScriptsTest, ARootDaemonWithoutScriptUserRefusesPackagesWithScripts)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a daemon running as root refuses";
    stop();
    _registry = std::make_unique<YDRegistry>();
    _registry->open(path("registry.db"));
    _tree = std::make_unique<YDInstallTree>(path("apps"));
    _service = std::make_unique<YDDeploymentService>(*_registry, *_tree);
    _commands = std::make_unique<YDDaemonCommands>(*_service);
    const QJsonObject refused = stageAt("/shop", "1.0", {{"stage", SH}});
    EXPECT_EQ(YD_ERROR_SERVER_ERR, refused["errorCode"].toInt());
    EXPECT_EQ("The package has scripts, and this daemon runs as root without a script user: start it with "
              "--script-user USER to run package scripts as that user",
              refused["errorString"].toString());
    EXPECT_EQ(QStringList(), QDir(path("apps")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(1, stageAt("/shop", "1.0", {{"helpers/install.sh", SH}})["status"].toInt());
}

} // namespace
