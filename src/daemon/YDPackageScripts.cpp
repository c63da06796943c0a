/*
 * Runs a package's hook scripts. read() extracts the scripts/ members into memory. run() picks the
 * hook's file, checks that the daemon may run it, and writes the files plus a parameters.json into
 * a fresh run directory owned by the script user. It then starts YDScriptProcess with fixed
 * arguments and environment, logs the output and throws on any ending other than exit status 0.
 * setUser() chooses the account for scripts of a root daemon, and recover() kills orphaned script
 * processes and removes leftover run and read directories.
 */
#include "YDPackageScripts.h"

#include "JsonString.h"
#include "YDApplicationId.h"
#include "YDDaemonError.h"
#include "YDInstallTree.h"
#include "YDLog.h"
#include "YDLogText.h"
#include "YDZipExtractor.h"
#include "YException.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const RUN_DIR_PREFIX = ".script-run-";
// Where earlier daemons copied a package's scripts to read them: one that was killed while
// reading left its copy behind, which start-up still removes.
const char* const READ_DIR_PREFIX = "scripts-read-";
const char* const SCRIPT_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
// The most bytes of script output that a failure message carries.
const qsizetype MESSAGE_OUTPUT = 2048;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// The last lines of the output, at most MESSAGE_OUTPUT bytes of them.
QString lastLines(const QByteArray& output)
{
    // Beyond the limit the first partial line is cut: 5000 bytes keep their last 2048, minus
    // everything up to and including the first newline in them; with no newline all 2048 stay.
    QByteArray tail = output.trimmed();
    if (tail.size() > MESSAGE_OUTPUT) {
        tail = tail.right(MESSAGE_OUTPUT);
        const qsizetype lineStart = tail.indexOf('\n');
        if (lineStart >= 0)
            tail = tail.mid(lineStart + 1);
    }
    return QString::fromUtf8(tail);
}

QString howItEnded(const YDScriptProcess::Result& result, std::chrono::milliseconds timeLimit)
{
    switch (result.ending) {
    case YDScriptProcess::EXITED:
        return QString("failed with exit status %1").arg(result.code);
    case YDScriptProcess::SIGNALLED:
        return QString("was killed by signal %1 (%2)").arg(result.code).arg(QString::fromLocal8Bit(strsignal(result.code)));
    case YDScriptProcess::PAST_TIME_LIMIT:
        // For example, a limit of 30000 ms reads as 30 s.
        return QString("ran past its time limit of %1 s and was killed").arg(double(timeLimit.count()) / 1000);
    case YDScriptProcess::PAST_DEADLINE:
        return "was still running when the command's time was up; it was killed and the command changed nothing";
    case YDScriptProcess::NOT_STARTED:
        break;
    }
    // Reached only for NOT_STARTED, where code holds the errno of the step named in failedStep.
    QString reason = QString::fromLocal8Bit(strerror(result.code));
    if (result.code == ENOENT && result.failedStep == "start the program")
        reason += " (does its #! line name an interpreter that is not installed?)";
    return QString("cannot be started: unable to %1: %2").arg(result.failedStep, reason);
}

std::optional<passwd> lookUpUser(const QString& user, QByteArray* buffer)
{
    passwd entry{};
    passwd* found = nullptr;
    // The strings of the returned passwd point into *buffer, which must outlive it.
    buffer->resize(16 * 1024);
    bool numeric = false;
    // A user that parses as an unsigned number is looked up as a uid, and any other as a name.
    const uint uid = user.toUInt(&numeric);
    if (numeric)
        ::getpwuid_r(uid_t(uid), &entry, buffer->data(), size_t(buffer->size()), &found);
    else
        ::getpwnam_r(user.toLocal8Bit().constData(), &entry, buffer->data(), size_t(buffer->size()), &found);
    return found ? std::optional<passwd>(entry) : std::nullopt;
}

} // namespace

YDPackageScripts::YDPackageScripts(const QString& runRoot, const QString& stateDir)
    : _runRoot(runRoot), _stateDir(stateDir), _groups(stateDir + "/running-scripts")
{
    QByteArray buffer;
    // Until setUser() names another user, scripts are reported as run by the effective user, with
    // HOME taken from its passwd entry or / when it has none.
    const std::optional<passwd> self = lookUpUser(QString::number(::geteuid()), &buffer);
    _userName = self ? QString::fromLocal8Bit(self->pw_name) : QString::number(::geteuid());
    _home = self ? QByteArray(self->pw_dir) : QByteArray("/");
}

void YDPackageScripts::setUser(const QString& user)
{
    QByteArray buffer;
    const std::optional<passwd> entry = lookUpUser(user, &buffer);
    if (!entry)
        throw YException("Unknown script user " + user);
    // Root is refused as the script user even when the daemon itself runs as root.
    if (entry->pw_uid == 0)
        throw YException("The script user must be an ordinary user, not root");
    _userName = QString::fromLocal8Bit(entry->pw_name);
    _home = entry->pw_dir;
    // A script user equal to the daemon's effective user needs no switch and leaves _account
    // unset.
    if (entry->pw_uid == ::geteuid())
        return; // runs as the daemon anyway
    if (::geteuid() != 0)
        throw YException(QString("Only a daemon running as root can run scripts as %1").arg(user));
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // When the vector is too small, getgrouplist returns -1 and sets count to the size needed: a
    // user in 70 groups grows it from 64 to 70, and the call is repeated.
    while (::getgrouplist(entry->pw_name, entry->pw_gid, groups.data(), &count) < 0)
        groups.resize(size_t(count));
    groups.resize(size_t(count));
    _account = YDScriptProcess::Account{entry->pw_uid, entry->pw_gid, groups};
}

QString YDPackageScripts::hookName(Hook hook)
{
    switch (hook) {
    case STAGE:
        return "stage";
    case ACTIVATE:
        return "activate";
    case RUN_ONCE:
        break;
    }
    return "run-once";
}

QString YDPackageScripts::hookFile(const Files& files, Hook hook)
{
    // The plain name wins over the .php one: with both stage and stage.php present, stage is run.
    for (const QString& name : {hookName(hook), hookName(hook) + ".php"}) {
        for (const File& file : files) {
            if (file.path == name)
                return name;
        }
    }
    return QString();
}

bool YDPackageScripts::hasHooks(const Files& files)
{
    return !hookFile(files, STAGE).isEmpty() || !hookFile(files, ACTIVATE).isEmpty()
           || !hookFile(files, RUN_ONCE).isEmpty();
}

YDPackageScripts::Files YDPackageScripts::read(YDZipExtractor& package, const QString& packagePath)
{
    const QString directory = "scripts/";
    package.setExtractionBounds(MAX_BYTES, MAX_FILES);
    QList<YDZipExtractor::File> read;
    // A package without a scripts/ directory has no scripts; a passed deadline is a retryable
    // timeout, and any other failure marks the package as bad.
    if (!package.readFiles(directory + "*", &read)) {
        if (package.failure() == YDZipExtractor::MEMBER_MISSING)
            return {};
        if (package.failure() == YDZipExtractor::DEADLINE_PASSED)
            throw YDDaemonError(YD_ERROR_TIMEOUT, "The package's scripts could not be read in time; nothing was staged, try again");
        throw YDDaemonError(YD_ERROR_FILE_ERROR, QString("Bad package %1: its scripts/ directory cannot be extracted. %2")
                                                     .arg(packagePath, package.errorString()));
    }
    Files files;
    for (YDZipExtractor::File& file : read) {
        const QString path = QFile::decodeName(file.path);
        // Member paths are kept relative to scripts/, and members outside it are dropped.
        if (path.startsWith(directory))
            files.append({path.mid(directory.size()), file.mode, std::move(file.contents)});
    }
    return files;
}

void YDPackageScripts::checkRunnable(const Files& files) const
{
    // Only root without a script user is refused, and only when the package has a hook, since
    // without hooks nothing would run.
    if (::geteuid() == 0 && !_account && hasHooks(files)) {
        throw YDDaemonError(YD_ERROR_SERVER_ERR,
                            "The package has scripts, and this daemon runs as root without a script user: "
                            "start it with --script-user USER to run package scripts as that user");
    }
}

void YDPackageScripts::handOver(const QString& dir) const
{
    if (!_account)
        return;
    const auto give = [this](const QString& path) {
        // lchown gives a symbolic link itself, not its target, to the script user, and the
        // iterator does not descend into linked directories.
        if (::lchown(encoded(path).constData(), _account->uid, _account->gid) != 0)
            throw YDDaemonError(YD_ERROR_SERVER_ERR, QString("Unable to give %1 to the script user %2. %3")
                                                         .arg(path, _userName, QString::fromLocal8Bit(strerror(errno))));
    };
    give(dir);
    QDirIterator entries(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        give(entries.next());
}

// A directory of the script user's alone: scripts/ and the parameters file.
QString YDPackageScripts::makeRunDir(const Files& files, const Version& version) const
{
    QTemporaryDir made(_runRoot + "/" + RUN_DIR_PREFIX + "XXXXXX");
    if (!made.isValid())
        throw YDDaemonError(YD_ERROR_SERVER_ERR, "Unable to prepare the script's directory. " + made.errorString());
    made.setAutoRemove(false);
    const QString dir = made.path();
    // Until it is dismissed, any throw below removes the partly written directory.
    auto guard = qScopeGuard([&] { YDInstallTree::discard(dir); });
    const auto write = [](const QString& path, const QByteArray& contents, int mode) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // NewOnly makes the write fail rather than reuse a file that already exists.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(contents) != contents.size()
            || ::fchmod(file.handle(), mode_t(mode)) != 0)
            throw YDDaemonError(YD_ERROR_SERVER_ERR, "Unable to write the script's file " + path);
    };
    for (const File& file : files) {
        const QString path = QDir::cleanPath(dir + "/scripts/" + file.path);
        if (!path.startsWith(dir + "/scripts/"))
            continue;
        // Only the owner's execute bit of the packaged mode carries over; group and others get no
        // access.
        write(path, file.contents, (file.mode & 0100) ? 0700 : 0600);
    }
    QString parameters = "{";
    for (auto parameter = version.userParams.begin(); parameter != version.userParams.end(); ++parameter)
        parameters += (parameters.size() > 1 ? "," : "") + jsonString(parameter.key()) + ":" + jsonString(parameter.value());
    write(dir + "/parameters.json", (parameters + "}\n").toUtf8(), 0600);
    // Ownership is handed over last, after every file is written.
    handOver(dir);
    guard.dismiss();
    return dir;
}

QList<QByteArray> YDPackageScripts::arguments(const QString& script, const QString& id) const
{
    // Scripts other than .php are started directly and so rely on their own #! line.
    if (!script.endsWith(".php"))
        return {encoded(script)};
    // php is looked up only in the fixed script PATH.
    const QString php = QStandardPaths::findExecutable("php", QString(SCRIPT_PATH).split(':'));
    if (php.isEmpty()) {
        throw YDDaemonError(YD_ERROR_SERVER_ERR,
                            QString("The script scripts/%1 of %2 cannot be started: no PHP command-line interpreter"
                                    " (php) in %3")
                                .arg(QFileInfo(script).fileName(), id, QLatin1String(SCRIPT_PATH)));
    }
    return {encoded(php), encoded(script)};
}

QList<QByteArray> YDPackageScripts::environment(Hook hook, const Version& version, const QString& paramsFile) const
{
    // Each variable is given as NAME=value bytes; PATH, HOME and LANG are fixed for every script
    // of this object.
    return {
        "YARL_BASE_URL=" + version.baseUrl.toUtf8(),
        "YARL_VERSION=" + version.version.toUtf8(),
        "YARL_APP_DIR=" + encoded(version.appDir),
        "YARL_PREVIOUS_VERSION=" + version.previousVersion.toUtf8(),
        "YARL_HOOK=" + hookName(hook).toUtf8(),
        "YARL_PARAMS_FILE=" + encoded(paramsFile),
        QByteArray("PATH=") + SCRIPT_PATH,
        "HOME=" + _home,
        "LANG=C.UTF-8",
    };
}

bool YDPackageScripts::run(Hook hook, const Files& files, const Version& version, Clock::time_point deadline)
{
    const QString file = hookFile(files, hook);
    // Returns false when the package has no file for this hook, before any check is made or
    // directory created.
    if (file.isEmpty())
        return false;
    checkRunnable(files);
    const QString script = "scripts/" + file;
    const QString id = YDApplicationId::format(version.baseUrl, version.version);
    const QString runDir = makeRunDir(files, version);
    // The run directory is removed when run() returns or throws, after process.run has returned.
    const auto cleanup = qScopeGuard([&] { YDInstallTree::discard(runDir); });
    YDScriptProcess process(arguments(runDir + "/" + script, id), environment(hook, version, runDir + "/parameters.json"),
                            encoded(version.appDir));
    if (_account)
        process.setAccount(*_account);
    yDebugNotice(YD_LOG) << "Running" << script << "of" << id << "as" << YDLogText::escaped(_userName) << endl;
    // The process gets both its own time limit, counted from now, and the command's deadline;
    // result.ending tells which one stopped it.
    const YDScriptProcess::Result result = process.run(Clock::now() + _timeLimit, deadline, _groups);
    logOutput(script, id, result);
    // Anything but exit status 0, signals and time-outs included, throws.
    if (result.ending != YDScriptProcess::EXITED || result.code != 0)
        fail(script, id, result);
    yDebugNotice(YD_LOG) << script << "of" << id << "succeeded" << endl;
    return true;
}

void YDPackageScripts::logOutput(const QString& script, const QString& id, const YDScriptProcess::Result& result) const
{
    if (result.droppedBytes > 0) {
        yDebugNotice(YD_LOG) << script << "of" << id << "printed" << result.droppedBytes
                             << "bytes more than the log keeps; the last" << YDScriptProcess::KEPT_OUTPUT << "follow"
                             << endl;
    }
    QByteArray output = result.output;
    // The trailing newline is dropped so that no empty last line is logged; each line is logged
    // escaped on its own.
    if (output.endsWith('\n'))
        output.chop(1);
    if (output.isEmpty())
        return;
    for (const QByteArray& line : output.split('\n'))
        yDebugNotice(YD_LOG) << script << "of" << id << "says:" << YDLogText::escaped(line) << endl;
}

void YDPackageScripts::fail(const QString& script, const QString& id, const YDScriptProcess::Result& result) const
{
    QString text = QString("The script %1 of %2 %3").arg(script, id, howItEnded(result, _timeLimit));
    const QString output = lastLines(result.output);
    if (!output.isEmpty())
        text += ". Its last output:\n" + output;
    // Only a passed command deadline is a timeout for the client; every other failure is a server
    // error.
    throw YDDaemonError(result.ending == YDScriptProcess::PAST_DEADLINE ? YD_ERROR_TIMEOUT : YD_ERROR_SERVER_ERR, text);
}

void YDPackageScripts::recover()
{
    // Orphaned script processes are killed before their directories are removed.
    _groups.killOrphans();
    // Run directories are looked for under the run root and read directories under the state
    // directory, each by its name prefix.
    for (const auto& [dir, prefix] : {std::pair(_runRoot, RUN_DIR_PREFIX), std::pair(_stateDir, READ_DIR_PREFIX)}) {
        for (const QString& name : QDir(dir).entryList({QString(prefix) + "*"}, QDir::Dirs | QDir::Hidden))
            YDInstallTree::discard(dir + "/" + name);
    }
}
