/*
 * Turns the command line, and optionally a php.ini-style config file, into validated
 * YDDaemonOptions, throwing YException with a readable message at the first bad value. Help and
 * version, fleet status and backup return early with only the fields they need; a normal start
 * resolves the binding, directories, limits and access lists. Paths are made absolute against the
 * current directory while parsing, so a later change of directory does not move them.
 */
#include "YDDaemonOptions.h"

#include "YDIniFile.h"
#include "YException.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <climits>
#include <grp.h>

namespace {

// Used only when neither --binding nor the config's yarl_deployment.default_binding gives one; as
// usage() says, a relative path lies in the temporary directory.
const char* const DEFAULT_BINDING = "unix://yarl_deployment.sock";

// Resolves against the current directory and removes . and .. parts: from /srv, data/../logs
// becomes /srv/logs.
QString absolute(const QString& path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// An unset option returns the fallback unchecked; a set one must convert and be non-zero, so 0 or
// abc throws and 12 gives 12.
quint64 positiveNumber(const QCommandLineParser& parser, const QCommandLineOption& option, quint64 fallback)
{
    if (!parser.isSet(option))
        return fallback;
    bool converted = false;
    const quint64 value = parser.value(option).toULongLong(&converted);
    if (!converted || value == 0)
        throw YException(QString("--%1 must be a positive whole number").arg(option.names().constFirst()));
    return value;
}

int socketModeFrom(const QString& text)
{
    bool converted = false;
    // Parsed in base 8: 660 gives 0660 (decimal 432), 8 does not convert, and 1000 gives 512,
    // beyond 0777.
    const int mode = text.toInt(&converted, 8);
    // The sign checks reject texts such as +660 or -0 that toInt would otherwise accept as in
    // range.
    if (!converted || mode < 0 || mode > 0777 || text.startsWith('-') || text.startsWith('+'))
        throw YException("The socket mode must be an octal number from 0 to 777, such as 660: " + text);
    return mode;
}

gid_t socketGroupFrom(const QString& text)
{
    bool numeric = false;
    // A number is used as a gid as it stands, without checking that the group exists; 4294967295,
    // the value of gid_t(-1), and any non-number such as www-data go to the name lookup instead.
    const uint gid = text.toUInt(&numeric);
    if (numeric && gid != uint(gid_t(-1)))
        return gid_t(gid);
    const group* entry = ::getgrnam(text.toLocal8Bit().constData());
    if (!entry)
        throw YException("Unknown group " + text);
    return entry->gr_gid;
}

int milliseconds(const QString& seconds, const char* option)
{
    bool converted = false;
    const double value = seconds.toDouble(&converted);
    if (!converted || value < 0.001 || value > 86400)
        throw YException(QString("--%1 takes seconds, from 0.001 to 86400").arg(QLatin1String(option)));
    // Truncates to whole milliseconds: 1.5 gives 1500 and 0.0015 gives 1; the upper bound keeps
    // 86400000 inside an int.
    return int(value * 1000);
}

} // namespace

QString YDDaemonOptions::usage()
{
    return "Usage: yarl-deployment-daemon [options]\n"
           "A deployment daemon for the Yarl Deployment PHP module. It serves until SIGTERM or SIGINT.\n"
           "\n"
           "  --binding B      unix://PATH or tcp://HOST:PORT to listen on (default: the config's\n"
           "                   yarl_deployment.default_binding, else unix://yarl_deployment.sock);\n"
           "                   a relative PATH lies in the temporary directory, port 0 picks one\n"
           "  --config FILE    php.ini-style file: yarl.temp_dir, yarl_deployment.default_binding\n"
           "  --temp-dir DIR   the temporary directory (overrides yarl.temp_dir)\n"
           "  --data-dir DIR   registry, log and work files (default: the current directory)\n"
           "  --install-dir D  where applications are installed (default: DATA-DIR/apps; the data\n"
           "                   directory is private to the daemon's user)\n"
           "  --log-file FILE  (default: DATA-DIR/deployment_daemon.log)\n"
           "  --verbosity N    0 errors only ... 5 everything (default: 2)\n"
           "  --max-stage-bytes N    most bytes a package's data/ may unpack to (default: 2 GiB)\n"
           "  --max-stage-members N  most members a package's data/ may hold (default: 100000)\n"
           "  --socket-mode OCTAL      permissions of the unix socket, such as 660 (default: umask)\n"
           "  --socket-group NAME|GID  group of the unix socket, such as the web server's group\n"
           "  --allow-users L  comma-separated user names or ids that may connect to a unix socket\n"
           "                   besides root and the daemon's own user\n"
           "  --allow-groups L comma-separated group names or ids that may connect besides the\n"
           "                   group that owns the socket file\n"
           "  --max-clients N  clients served at once; more are answered \"busy\" (default: 128)\n"
           "  --max-clients-per-user N  clients one user may have served at once on a unix\n"
           "                   socket (default: a quarter of --max-clients); root and the\n"
           "                   daemon's own user are not limited and keep that many places\n"
           "  --allow-tcp-changes  let clients of a TCP binding stage, activate, roll back and\n"
           "                   remove (by default they may only read: TCP does not say who\n"
           "                   connects)\n"
           "  --request-time-limit S  seconds for a client to send its request (default: 2)\n"
           "  --command-time-limit S  seconds a command may take, waiting and working; one\n"
           "                   that is not done by then changes nothing (default: 30)\n"
           "  --keep-versions N  inactive versions kept per application; older ones are removed,\n"
           "                   never the active one or the one a rollback returns to (default: 5;\n"
           "                   0 keeps all)\n"
           "  --fleet CONNINFO a fleet member whose desired state lives in PostgreSQL (a libpq\n"
           "                   connection string or URI; passwords from PGPASSFILE, not here)\n"
           "  --node NAME      this node's name in the fleet, unique per fleet (default: host name)\n"
           "  --node-timeout S seconds without a heartbeat after which a node is not waited for\n"
           "                   (default: 15)\n"
           "  --fleet-status   print every node of the fleet and its versions as JSON, and exit\n"
           "  --backup FILE    write a consistent copy of DATA-DIR/registry.db to FILE, also\n"
           "                   while a daemon runs on it, and exit\n"
           "  --script-user USER  user (name or id) that package scripts run as; a daemon running\n"
           "                   as root refuses packages with scripts without it\n"
           "  --script-time-limit S  seconds a package script may run before it is killed with\n"
           "                   everything it started (default: 300); the command's own time limit\n"
           "                   holds too\n"
           "  --help           this text\n"
           "  --version        the daemon's version\n"
           "\n"
           "Once it listens it prints one line in the module's notation:\n"
           "\"listening unix://PATH\" or \"listening tcp://HOST:PORT\".\n";
}

YDDaemonOptions YDDaemonOptions::fromArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Descriptions stay empty since usage() holds the text; options given a default value here
    // return it from value() when unset, so they are validated either way.
    const QCommandLineOption binding("binding", "", "binding");
    const QCommandLineOption config("config", "", "file");
    const QCommandLineOption tempDir("temp-dir", "", "dir");
    const QCommandLineOption dataDir("data-dir", "", "dir");
    const QCommandLineOption installDir("install-dir", "", "dir");
    const QCommandLineOption logFile("log-file", "", "file");
    const QCommandLineOption verbosity("verbosity", "", "level", "2");
    const QCommandLineOption maxStageBytes("max-stage-bytes", "", "bytes");
    const QCommandLineOption maxStageMembers("max-stage-members", "", "count");
    const QCommandLineOption socketMode("socket-mode", "", "octal");
    const QCommandLineOption socketGroup("socket-group", "", "group");
    const QCommandLineOption help("help");
    const QCommandLineOption version("version");
    const QCommandLineOption allowUsers("allow-users", "", "list");
    const QCommandLineOption allowGroups("allow-groups", "", "list");
    const QCommandLineOption maxClients("max-clients", "", "count", "128");
    const QCommandLineOption requestTimeLimit("request-time-limit", "", "seconds", "2");
    const QCommandLineOption commandTimeLimit("command-time-limit", "", "seconds", "30");
    const QCommandLineOption scriptUser("script-user", "", "user");
    const QCommandLineOption scriptTimeLimit("script-time-limit", "", "seconds", "300");
    const QCommandLineOption keepVersions("keep-versions", "", "count", "5");
    const QCommandLineOption fleet("fleet", "", "conninfo");
    const QCommandLineOption node("node", "", "name");
    const QCommandLineOption nodeTimeout("node-timeout", "", "seconds", "15");
    const QCommandLineOption fleetStatus("fleet-status");
    parser.addOptions({binding, config, tempDir, dataDir, installDir, logFile, verbosity, maxStageBytes,
                       maxStageMembers, socketMode, socketGroup, allowUsers, allowGroups, maxClients,
                       requestTimeLimit, commandTimeLimit, keepVersions, fleet, node, nodeTimeout, fleetStatus, help,
                       version, scriptUser, scriptTimeLimit});
    const QCommandLineOption maxClientsPerUser("max-clients-per-user", "", "count");
    const QCommandLineOption allowTcpChanges("allow-tcp-changes");
    const QCommandLineOption backup("backup", "", "file");
    parser.addOptions({maxClientsPerUser, allowTcpChanges, backup});
    // Unknown options and options missing their value fail here with the parser's own message.
    if (!parser.parse(arguments))
        throw YException(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        throw YException("Unexpected argument " + parser.positionalArguments().first());

    YDDaemonOptions options;
    options._help = parser.isSet(help);
    options._version = parser.isSet(version);
    // Help and version return before any other check, so --help still works alongside otherwise
    // invalid options.
    if (options._help || options._version)
        return options;
    options._fleet = parser.value(fleet).toUtf8();
    options._fleetStatus = parser.isSet(fleetStatus);
    // isSet, not value, is tested for --node-timeout, since its default of 15 would otherwise
    // always count as given.
    if ((parser.isSet(node) || parser.isSet(nodeTimeout) || options._fleetStatus) && options._fleet.isEmpty())
        throw YException("--node, --node-timeout and --fleet-status need --fleet");
    // Without --node the host name is used; an empty host name leaves the node nameless and throws
    // next.
    options._node = parser.isSet(node) ? parser.value(node) : QSysInfo::machineHostName();
    if (options._node.isEmpty())
        throw YException("The node needs a name: give --node");
    bool converted = false;
    options._nodeTimeoutSeconds = parser.value(nodeTimeout).toInt(&converted);
    if (!converted || options._nodeTimeoutSeconds < 1)
        throw YException("--node-timeout must be a whole number of seconds, at least 1");
    // Fleet status and backup return before the config file, binding, verbosity and limits are
    // read, so a bad value among those does not stop them.
    if (options._fleetStatus)
        return options; // asks the store only: no binding, no data directory
    // A backup needs the data directory only: no binding, no log.
    if (parser.isSet(backup)) {
        options._dataDir = absolute(parser.isSet(dataDir) ? parser.value(dataDir) : ".");
        options._backupFile = absolute(parser.value(backup));
        return options;
    }
    const YDIniFile ini = parser.isSet(config) ? YDIniFile::read(parser.value(config)) : YDIniFile();

    // Binding precedence: --binding, then the config's yarl_deployment.default_binding, then
    // DEFAULT_BINDING; an empty --binding falls through like an unset one.
    QByteArray bindingText = QFile::encodeName(parser.value(binding));
    if (bindingText.isEmpty())
        bindingText = ini.value("yarl_deployment.default_binding");
    if (bindingText.isEmpty())
        bindingText = DEFAULT_BINDING;
    // A set --temp-dir replaces yarl.temp_dir even when empty; the text is in the local file-name
    // encoding.
    const QByteArray tempDirText = parser.isSet(tempDir) ? QFile::encodeName(parser.value(tempDir))
                                                         : ini.value("yarl.temp_dir");
    // A non-empty temp dir is decoded, made absolute and encoded again, e.g. tmp from /srv becomes
    // /srv/tmp; an empty one is passed on empty.
    const QByteArray tempDirPath = tempDirText.isEmpty() ? QByteArray() : QFile::encodeName(absolute(QFile::decodeName(tempDirText)));
    // Throws for an unusable binding before any option below is checked.
    options._binding = YDDaemonBinding::parse(bindingText, tempDirPath);

    // Install dir and log file default to paths under the data dir: started in /srv with no
    // options, /srv/apps and /srv/deployment_daemon.log.
    options._dataDir = absolute(parser.isSet(dataDir) ? parser.value(dataDir) : ".");
    options._installDir = absolute(parser.isSet(installDir) ? parser.value(installDir) : options._dataDir + "/apps");
    options._logFile = absolute(parser.isSet(logFile) ? parser.value(logFile)
                                                      : options._dataDir + "/deployment_daemon.log");
    // converted is reused; each toInt call overwrites it.
    options._verbosity = parser.value(verbosity).toInt(&converted);
    if (!converted || options._verbosity < 0 || options._verbosity > 5)
        throw YException("The verbosity must be a number from 0 to 5");
    // Unset limits take YDStageQuota's defaults, which positiveNumber does not re-check.
    options._stageQuota = YDStageQuota(
        positiveNumber(parser, maxStageBytes, YDStageQuota::DEFAULT_MAX_DATA_BYTES),
        positiveNumber(parser, maxStageMembers, YDStageQuota::DEFAULT_MAX_MEMBERS));

    // Has to follow the binding parse, since it needs the binding's kind.
    if ((parser.isSet(socketMode) || parser.isSet(socketGroup)) && options._binding.kind() != YDDaemonBinding::UNIX)
        throw YException("--socket-mode and --socket-group apply to a unix socket only");
    if (parser.isSet(socketMode))
        options._socketMode = socketModeFrom(parser.value(socketMode));
    if (parser.isSet(socketGroup))
        options._socketGroup = socketGroupFrom(parser.value(socketGroup));
    // Empty items are dropped, so a,,b gives [a, b] and an unset option an empty list; names and
    // ids are not resolved here.
    options._allowedUsers = parser.value(allowUsers).split(',', Qt::SkipEmptyParts);
    options._allowedGroups = parser.value(allowGroups).split(',', Qt::SkipEmptyParts);
    options._maxClients = parser.value(maxClients).toInt(&converted);
    if (!converted || options._maxClients < 1)
        throw YException("The number of clients must be at least 1");
    // The per-user default is a quarter of max-clients, at least 1: 128 gives 32, 3 gives 1; an
    // explicit value is capped at INT_MAX before the int cast.
    options._maxClientsPerUser =
        int(qMin<quint64>(positiveNumber(parser, maxClientsPerUser, quint64(qMax(1, options._maxClients / 4))), INT_MAX));
    options._allowTcpChanges = parser.isSet(allowTcpChanges);
    // Like the socket options, checked against the parsed binding, and refused for a unix binding.
    if (options._allowTcpChanges && options._binding.kind() != YDDaemonBinding::TCP)
        throw YException("--allow-tcp-changes applies to a TCP binding only");
    // Set or default (2 and 30 seconds), both pass the same range check; 30 gives 30000 ms.
    options._requestTimeLimit = milliseconds(parser.value(requestTimeLimit), "request-time-limit");
    options._commandTimeLimit = milliseconds(parser.value(commandTimeLimit), "command-time-limit");
    // 0 passes and means keep all; only negatives and non-numbers throw.
    options._keepVersions = parser.value(keepVersions).toInt(&converted);
    if (!converted || options._keepVersions < 0)
        throw YException("--keep-versions must be a whole number, 0 for all");
    // Stored as given, empty when unset; not resolved to an account here.
    options._scriptUser = parser.value(scriptUser);
    options._scriptTimeLimit = milliseconds(parser.value(scriptTimeLimit), "script-time-limit");
    return options;
}
