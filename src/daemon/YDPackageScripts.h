#ifndef YDPACKAGESCRIPTS_H
#define YDPACKAGESCRIPTS_H

#include "YDPackageParameters.h"
#include "YDScriptGroups.h"
#include "YDScriptProcess.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

class YDZipExtractor;

// The scripts a package brings in its scripts/ directory, and how the daemon runs them.
// Three names are hooks: "stage", "activate" and "run-once", each an executable file (any
// interpreter through its #! line) or the same name with ".php", run by the PHP
// command-line interpreter; other files are the hooks' companions.
//
// A package's scripts are read at stage time and kept by the caller (the registry), never
// where the web server serves files. Each run gets a private directory of its own below
// the run root, made for the script user: a copy of scripts/ and the parameters file,
// removed when the run ends. The script runs without a shell, as the script user, in the
// version's installed folder with a small fixed environment; passwords and other
// parameters reach it only through the parameters file, never through its command line,
// its environment or the log. Its output goes to the log, escaped, line by line (the last
// 64 KB of a run).
class YDPackageScripts
{
public:
    typedef std::chrono::steady_clock Clock;

    enum Hook { STAGE, ACTIVATE, RUN_ONCE };

    // One file of scripts/, its path relative to that directory.
    struct File
    {
        QString path;
        int mode = 0;
        QByteArray contents;
    };
    typedef QList<File> Files;

    // What a script is told about the version it runs for.
    struct Version
    {
        QString baseUrl;
        QString version;
        // The version's installed folder: the script's working directory.
        QString appDir;
        // The active version before this command; empty when there is none.
        QString previousVersion;
        YDPackageParameters userParams;
    };

    static constexpr int DEFAULT_TIME_LIMIT_MS = 300 * 1000;
    // Bounds of what a package's scripts/ may hold.
    static constexpr quint64 MAX_BYTES = 16 * 1024 * 1024;
    static constexpr quint64 MAX_FILES = 1000;

    // runRoot must be reachable by the script user (the install directory); stateDir is
    // the daemon's private directory, where running scripts are recorded.
    YDPackageScripts(const QString& runRoot, const QString& stateDir);

    // Scripts run as this user (a name or a numeric id). Throws YException when the user
    // is unknown or root, or when the daemon cannot become it (only root can). Without it
    // a daemon runs scripts as itself, and a daemon running as root refuses them.
    void setUser(const QString& user);
    void setTimeLimit(std::chrono::milliseconds limit) { _timeLimit = limit; }

    // The package's scripts/ directory, read into memory from the open package; empty
    // when it has none. A broken or oversized one throws YDDaemonError with
    // YD_ERROR_FILE_ERROR.
    static Files read(YDZipExtractor& package, const QString& packagePath);
    // The file of the hook ("run-once" or "run-once.php"), or an empty text.
    static QString hookFile(const Files& files, Hook hook);
    static bool hasHooks(const Files& files);
    static QString hookName(Hook hook);

    // Throws YDDaemonError (YD_ERROR_SERVER_ERR) when the files hold a hook that this
    // daemon cannot run: it runs as root and has no script user.
    void checkRunnable(const Files& files) const;
    // Gives the directory and everything in it to the script user, so that the scripts may
    // write in the version's folder; nothing when scripts run as the daemon's user.
    void handOver(const QString& dir) const;
    // Runs the hook when the files hold one, and answers whether they did. A script that
    // cannot start, exits non-zero, is killed or passes its time limit throws YDDaemonError
    // with YD_ERROR_SERVER_ERR; one that is still running at the deadline is killed and
    // throws YD_ERROR_TIMEOUT. The message names the script, how it ended and its last
    // lines of output.
    bool run(Hook hook, const Files& files, const Version& version, Clock::time_point deadline);

    // At start-up, before any command: kills the scripts that a killed daemon left running
    // and removes their private directories.
    void recover();

private:
    QString makeRunDir(const Files& files, const Version& version) const;
    // The command line: the script itself, or php and the script.
    QList<QByteArray> arguments(const QString& script, const QString& id) const;
    QList<QByteArray> environment(Hook hook, const Version& version, const QString& paramsFile) const;
    void logOutput(const QString& script, const QString& id, const YDScriptProcess::Result& result) const;
    [[noreturn]] void fail(const QString& script, const QString& id, const YDScriptProcess::Result& result) const;

    QString _runRoot;
    QString _stateDir;
    YDScriptGroups _groups;
    std::chrono::milliseconds _timeLimit{DEFAULT_TIME_LIMIT_MS};
    std::optional<YDScriptProcess::Account> _account;
    QString _userName;
    QByteArray _home;
};

#endif
