/*
 * Tests for the daemon's configuration. An ini file is read whatever its sections, and binding
 * strings are held to the link module's shared cases. The tests check the options that
 * YDDaemonOptions::fromArguments builds from the command line and an optional config file: options
 * override the file's directives, defaults fill the rest, and out-of-range values throw
 * YException. The last test checks which script users YDPackageScripts::setUser accepts.
 */
#include "../../common/link/tests/BindingCases.h"
#include "YDDaemonBinding.h"
#include "YDDaemonOptions.h"
#include "YDIniFile.h"
#include "YDPackageScripts.h"
#include "YException.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(YDDaemonConfigurationTest, IniFilesGiveTheirDirectivesWhateverTheSection)
{
    // The text mixes ';' and '#' comments, two sections, a quoted value, leading spaces, a line
    // with no '=' and a CRLF ending, so one parse covers every way a line can vary.
    const YDIniFile ini = YDIniFile::fromText("; comment\n# comment\n[PHP]\nyarl.temp_dir = \"/tmp/x\"\n"
                                              "[other]\n  yarl_deployment.default_binding='unix://d.sock'\n"
                                              "broken line\nyarl.temp_dir = /tmp/y\r\n");
    // Two yarl.temp_dir lines in different sections: the later one wins, and its trailing carriage
    // return is not part of the value.
    EXPECT_EQ("/tmp/y", ini.value("yarl.temp_dir"));
    EXPECT_EQ("unix://d.sock", ini.value("yarl_deployment.default_binding"));
    // A line without '=' defines no key; value() then gives a null QString, not an empty one.
    EXPECT_TRUE(ini.value("broken line").isNull());
}

TEST(YDDaemonConfigurationTest, BindingsUseTheModulesNotation)
{
    // Each shared case gives a binding string, a temp dir and the expected listening outcome; the
    // daemon's own parser must reach the same outcome for it.
    for (const BindingCase& c : bindingCases()) {
        EXPECT_EQ(c.listening,
                  bindingOutcomeOf([&] { return bindingOutcome(YDDaemonBinding::parse(c.binding, c.tempDir)); }))
            << c.binding.constData();
    }
}

TEST(YDDaemonConfigurationTest, OptionsWinOverTheConfigurationFile)
{
    QTemporaryDir dir;
    QFile config(dir.filePath("php.ini"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // The socket is named relatively, so it resolves inside yarl.temp_dir: conf.sock becomes
    // <dir>/conf.sock.
    config.write("yarl.temp_dir=" + dir.path().toUtf8() + "\nyarl_deployment.default_binding=unix://conf.sock\n");
    config.close();

    const YDDaemonOptions fromFile = YDDaemonOptions::fromArguments({"daemon", "--config", config.fileName()});
    EXPECT_EQ(dir.filePath("conf.sock").toUtf8(), fromFile.binding().path());
    // With no --data-dir, the data directory is the current working directory and installs go to
    // its apps subdirectory.
    EXPECT_EQ(QDir::currentPath(), fromFile.dataDir());
    EXPECT_EQ(QDir::currentPath() + "/apps", fromFile.installDir());
    EXPECT_EQ(2, fromFile.verbosity());
    // Default stage quota: 2 << 30 = 2147483648 bytes and 100000 members.
    EXPECT_EQ(quint64(2) << 30, fromFile.stageQuota().maxDataBytes());
    EXPECT_EQ(100000u, fromFile.stageQuota().maxMembers());

    const YDDaemonOptions options = YDDaemonOptions::fromArguments(
        {"daemon", "--config", config.fileName(), "--binding", "unix://opt.sock", "--temp-dir", "/run",
         "--data-dir", "/var/lib/yd", "--verbosity", "5", "--max-stage-bytes", "5000000000",
         "--max-stage-members", "7"});
    EXPECT_EQ("/run/opt.sock", options.binding().path());
    EXPECT_EQ("/var/lib/yd/apps", options.installDir());
    EXPECT_EQ("/var/lib/yd/deployment_daemon.log", options.logFile());
    EXPECT_EQ(5, options.verbosity());
    EXPECT_EQ(5000000000u, options.stageQuota().maxDataBytes());
    EXPECT_EQ(7u, options.stageQuota().maxMembers());

    // Verbosity 9 is outside the accepted range even with a valid binding; an unknown option is
    // refused too.
    EXPECT_THROW(YDDaemonOptions::fromArguments({"daemon", "--verbosity", "9", "--binding", "unix:///x"}), YException);
    EXPECT_THROW(YDDaemonOptions::fromArguments({"daemon", "--unknown"}), YException);
    // The member limit must be a positive plain integer: zero, a negative number and a suffixed
    // size are all refused.
    for (const char* bad : {"0", "-1", "2G"})
        EXPECT_THROW(YDDaemonOptions::fromArguments({"daemon", "--binding", "unix:///x", "--max-stage-members", bad}),
                     YException);
    // A named config file that cannot be read throws instead of being skipped.
    EXPECT_THROW(YDDaemonOptions::fromArguments({"daemon", "--config", dir.filePath("missing.ini")}), YException);
}

TEST(YDDaemonConfigurationTest, PerUserLimitTcpChangesAndBackupOptions)
{
    // Without --max-clients-per-user the per-user limit is 32, or is derived from --max-clients:
    // 10 gives 2 and 3 gives 1. An explicit per-user value wins over the derived one.
    const struct {
        QStringList arguments;
        int maxClientsPerUser;
    } limits[] = {
        {{}, 32},
        {{"--max-clients", "10"}, 2},
        {{"--max-clients", "3"}, 1},
        {{"--max-clients", "10", "--max-clients-per-user", "7"}, 7},
    };
    for (const auto& c : limits) {
        const YDDaemonOptions options =
            YDDaemonOptions::fromArguments(QStringList{"daemon", "--binding", "unix:///x.sock"} + c.arguments);
        EXPECT_EQ(c.maxClientsPerUser, options.maxClientsPerUser()) << c.arguments.join(' ').toStdString();
        // In every case, TCP changes are off and no backup file is set unless asked for.
        EXPECT_FALSE(options.allowTcpChanges());
        EXPECT_TRUE(options.backupFile().isEmpty());
    }
    EXPECT_THROW(YDDaemonOptions::fromArguments({"daemon", "--binding", "unix:///x.sock", "--max-clients-per-user", "0"}),
                 YException);

    EXPECT_TRUE(YDDaemonOptions::fromArguments({"daemon", "--binding", "tcp://127.0.0.1:0", "--allow-tcp-changes"})
                    .allowTcpChanges());
    EXPECT_THROW(YDDaemonOptions::fromArguments({"daemon", "--binding", "unix:///x.sock", "--allow-tcp-changes"}),
                 YException);
    // A relative backup path is made absolute against the current directory.
    EXPECT_EQ(QDir::currentPath() + "/copy.db",
              YDDaemonOptions::fromArguments({"daemon", "--binding", "unix:///x.sock", "--backup", "copy.db"}).backupFile());
}

TEST(YDDaemonConfigurationTest, ScriptOptionsNameTheUserAndTheTimeLimit)
{
    const YDDaemonOptions defaults = YDDaemonOptions::fromArguments({"daemon", "--binding", "unix:///x"});
    EXPECT_EQ(QString(), defaults.scriptUser());
    // Script time limits are kept in milliseconds: the default is 300000, and "1.5" seconds
    // becomes 1500.
    EXPECT_EQ(300000, defaults.scriptTimeLimit());
    const YDDaemonOptions options = YDDaemonOptions::fromArguments(
        {"daemon", "--binding", "unix:///x", "--script-user", "nobody", "--script-time-limit", "1.5"});
    EXPECT_EQ("nobody", options.scriptUser());
    EXPECT_EQ(1500, options.scriptTimeLimit());
    // Zero, negative and non-numeric limits are refused, and so is 86401.
    for (const char* bad : {"0", "-3", "ten", "86401"}) {
        EXPECT_THROW(YDDaemonOptions::fromArguments({"daemon", "--binding", "unix:///x", "--script-time-limit", bad}),
                     YException)
            << bad;
    }

    // Root is never a script user, and only a daemon running as root may become another.
    YDPackageScripts scripts(QDir::tempPath(), QDir::tempPath());
    // Both the name root and the numeric id 0 are refused, as is a name with no account.
    for (const char* refused : {"root", "0", "no-such-user-here"})
        EXPECT_THROW(scripts.setUser(refused), YException) << refused;
    // The outcome for an ordinary user depends on the test's effective uid, so both branches state
    // the same rule.
    if (::geteuid() == 0)
        EXPECT_NO_THROW(scripts.setUser("nobody"));
    else
        EXPECT_THROW(scripts.setUser("nobody"), YException);
}
