// yarl-deployment-daemon: the deployment daemon that the Yarl Deployment module talks to.
#include "YDDaemonCommands.h"
#include "YDDaemonError.h"
#include "YDDaemonOptions.h"
#include "YDDaemonServer.h"
#include "YDDeploymentService.h"
#include "YDFleetNode.h"
#include "YDFleetStore.h"
#include "YDInstallTree.h"
#include "YDListeningSocket.h"
#include "YDLog.h"
#include "YDPeerPolicy.h"
#include "YDRegistry.h"
#include "YDRegistryBackup.h"
#include "YDRegistryCheck.h"
#include "YException.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const PROGRAM = "yarl-deployment-daemon";

// Two daemons on one data directory would undo each other's work. The lock lasts as long
// as the process.
void lockDataDir(const QString& dataDir)
{
    const QByteArray path = QFile::encodeName(dataDir + "/daemon.lock");
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw YException(QString("Unable to open %1. %2").arg(QFile::decodeName(path), strerror(errno)));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        throw YException(QString("Another daemon uses the data directory %1").arg(dataDir));
}

void openLog(const YDDaemonOptions& options)
{
    QDir().mkpath(QFileInfo(options.logFile()).path());
    const YDebug::StreamId stream =
        YDebug::registerStream("YarlDeploymentDaemon", QFile::encodeName(options.logFile()).constData());
    if (stream == YDebug::STDERR)
        throw YException(QString("Unable to open the log file %1").arg(options.logFile()));
    YDebug::setDebugLevel(stream, options.verbosity());
    YDebug::registerCrashHandler(stream);
    // The common library logs to this stream too.
    YD_LOG = stream;
}

// Registry, log and work files are the daemon's alone, whatever the umask it was given.
void prepareDataDir(const QString& dataDir)
{
    if (!QDir().mkpath(dataDir))
        throw YException(QString("Unable to create the data directory %1").arg(dataDir));
    if (::chmod(QFile::encodeName(dataDir).constData(), 0700) != 0)
        throw YException(QString("Unable to make the data directory %1 private. %2").arg(dataDir, strerror(errno)));
}

// Root, the daemon's own user, the group that owns the socket file (so that its group
// decides who may write to it) and whom the options name.
void allowPeers(YDPeerPolicy& policy, const YDDaemonOptions& options, const YDListeningSocket& socket)
{
    policy.allowUser(0);
    policy.allowUser(::geteuid());
    policy.allowUsers(options.allowedUsers());
    policy.allowGroups(options.allowedGroups());
    struct stat status;
    if (::stat(socket.unixPath().constData(), &status) == 0)
        policy.allowGroup(status.st_gid);
}

void serve(const YDDaemonOptions& options)
{
    // Nothing the daemon creates is writable by others; the operator may ask for less.
    ::umask(::umask(0) | 022);
    prepareDataDir(options.dataDir());
    lockDataDir(options.dataDir());
    openLog(options);
    // Before anything on disk changes: start-up recovery on a damaged registry would undo
    // the applications it cannot read.
    YDRegistryCheck::requireSound(options.dataDir() + "/registry.db", options.installDir());

    YDRegistry registry;
    registry.open(options.dataDir() + "/registry.db");
    YDInstallTree tree(options.installDir());
    YDDeploymentService service(registry, tree);
    service.setStageQuota(options.stageQuota());
    if (!options.scriptUser().isEmpty())
        service.packageScripts().setUser(options.scriptUser());
    service.packageScripts().setTimeLimit(std::chrono::milliseconds(options.scriptTimeLimit()));
    service.recover();
    std::unique_ptr<YDFleetNode> fleetNode;
    if (!options.fleet().isEmpty()) {
        // The fleet decides which versions to keep; the node removes what it removes.
        YDFleetNode::Settings settings;
        settings.conninfo = options.fleet();
        settings.name = options.node();
        settings.dataDir = options.dataDir();
        settings.nodeTimeoutSeconds = options.nodeTimeoutSeconds();
        settings.keepVersions = options.keepVersions();
        settings.stageTimeLimit = std::chrono::milliseconds(options.commandTimeLimit());
        fleetNode = std::make_unique<YDFleetNode>(service, settings);
        fleetNode->start();
    } else {
        service.setKeepVersions(options.keepVersions());
    }
    YDDeployment& deployment = fleetNode ? static_cast<YDDeployment&>(*fleetNode) : service;
    YDDaemonCommands commands(deployment, std::chrono::milliseconds(options.commandTimeLimit()));
    commands.allowChangesFromUnknownSenders(options.allowTcpChanges());
    YDDaemonServer::Limits limits;
    limits.maxClients = options.maxClients();
    limits.maxClientsPerUser = options.maxClientsPerUser();
    limits.requestTime = std::chrono::milliseconds(options.requestTimeLimit());
    YDPeerPolicy policy;
    const bool isUnix = options.binding().kind() == YDDaemonBinding::UNIX;
    YDDaemonServer server(commands, limits, isUnix ? &policy : nullptr);

    YDListeningSocket socket;
    socket.setUnixAccess(options.socketMode(), options.socketGroup());
    socket.listen(options.binding());
    if (isUnix)
        allowPeers(policy, options, socket);
    yDebugNotice(YD_LOG) << "Deployment daemon" << int(getpid()) << "listening on" << socket.address()
                         << "with its registry in" << options.dataDir() << "and applications in" << tree.root() << endl;
    if (options.allowTcpChanges())
        yDebugWarning(YD_LOG) << "--allow-tcp-changes: every process that reaches" << socket.address()
                              << "may stage, activate, roll back and remove applications" << endl;
    printf("listening %s\n", socket.address().constData());
    fflush(stdout);

    server.serve(socket);
    yDebugNotice(YD_LOG) << "Deployment daemon stopped" << endl;
}

// The fleet's nodes and their versions, as getNodes answers them.
int printFleetStatus(const YDDaemonOptions& options)
{
    YDFleetStore store(options.fleet());
    printf("%s\n", YDNodesJson::write(store.nodes(options.nodeTimeoutSeconds())).constData());
    return 0;
}

int fail(const QString& text)
{
    if (!(YD_LOG == YDebug::STDERR))
        yDebugError(YD_LOG) << text << endl;
    fprintf(stderr, "%s: %s\n", PROGRAM, text.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    YDDaemonOptions options;
    try {
        options = YDDaemonOptions::fromArguments(arguments);
    } catch (const YException& e) {
        fprintf(stderr, "%s: %s\n\n%s", PROGRAM, e.what(), YDDaemonOptions::usage().toLocal8Bit().constData());
        return 2;
    }
    if (options.helpWanted()) {
        printf("%s", YDDaemonOptions::usage().toLocal8Bit().constData());
        return 0;
    }
    if (options.versionWanted()) {
        printf("%s %s\n", PROGRAM, YARL_DEPLOYMENT_VERSION);
        return 0;
    }
    try {
        if (options.fleetStatusWanted())
            return printFleetStatus(options);
        if (!options.backupFile().isEmpty())
            YDRegistryBackup::write(options.dataDir() + "/registry.db", options.backupFile());
        else
            serve(options);
    } catch (const YException& e) {
        return fail(QString::fromLatin1(e.what()));
    } catch (const YDDaemonError& e) {
        return fail(e.errorString());
    }
    return 0;
}
