#ifndef YDDAEMONOPTIONS_H
#define YDDAEMONOPTIONS_H

#include "YDDaemonBinding.h"
#include "YDStageQuota.h"

#include <QString>
#include <QStringList>
#include <sys/types.h>

// How the daemon was asked to run: from its command line and, with --config, from a
// php.ini-style file shared with PHP ("yarl.temp_dir", "yarl_deployment.default_binding"),
// so that the daemon listens where the module looks. Options win over the file. Paths are
// made absolute against the current directory.
class YDDaemonOptions
{
public:
    // Throws YException with a text for the user when the arguments cannot be used.
    static YDDaemonOptions fromArguments(const QStringList& arguments);
    static QString usage();

    bool helpWanted() const { return _help; }
    bool versionWanted() const { return _version; }
    YDDaemonBinding binding() const { return _binding; }
    QString dataDir() const { return _dataDir; }
    QString installDir() const { return _installDir; }
    QString logFile() const { return _logFile; }
    int verbosity() const { return _verbosity; }
    YDStageQuota stageQuota() const { return _stageQuota; }
    // Permission bits and group of a unix socket; -1 keeps what the system gives it.
    int socketMode() const { return _socketMode; }
    gid_t socketGroup() const { return _socketGroup; }
    // Names or ids of users and groups allowed beside the defaults.
    QStringList allowedUsers() const { return _allowedUsers; }
    QStringList allowedGroups() const { return _allowedGroups; }
    int maxClients() const { return _maxClients; }
    // Places one user other than root and the daemon's own may hold on a unix socket.
    int maxClientsPerUser() const { return _maxClientsPerUser; }
    bool allowTcpChanges() const { return _allowTcpChanges; }
    // Where --backup writes a copy of the registry; empty when the daemon is to serve.
    QString backupFile() const { return _backupFile; }
    // Milliseconds for a client to send its whole request.
    int requestTimeLimit() const { return _requestTimeLimit; }
    // Milliseconds a command may take, waiting and working, before it answers with a time-out.
    int commandTimeLimit() const { return _commandTimeLimit; }
    // Inactive versions kept per application beyond the active one and its rollback target.
    int keepVersions() const { return _keepVersions; }
    // Fleet mode: the libpq connection string of the fleet store, this node's name, how
    // long a silent node still counts as live; empty conninfo for a single server.
    QByteArray fleet() const { return _fleet; }
    QString node() const { return _node; }
    int nodeTimeoutSeconds() const { return _nodeTimeoutSeconds; }
    bool fleetStatusWanted() const { return _fleetStatus; }
    // Whom package scripts run as (a name or an id); empty: as the daemon's user.
    QString scriptUser() const { return _scriptUser; }
    // Milliseconds a package script may run before its process group is killed.
    int scriptTimeLimit() const { return _scriptTimeLimit; }

private:
    bool _help = false;
    bool _version = false;
    YDDaemonBinding _binding;
    QString _dataDir;
    QString _installDir;
    QString _logFile;
    int _verbosity = 2;
    YDStageQuota _stageQuota;
    int _socketMode = -1;
    gid_t _socketGroup = gid_t(-1);
    QStringList _allowedUsers;
    QStringList _allowedGroups;
    int _maxClients = 128;
    int _maxClientsPerUser = 32;
    bool _allowTcpChanges = false;
    QString _backupFile;
    int _requestTimeLimit = 2000;
    int _commandTimeLimit = 30000;
    int _keepVersions = 5;
    QByteArray _fleet;
    QString _node;
    int _nodeTimeoutSeconds = 15;
    bool _fleetStatus = false;
    QString _scriptUser;
    int _scriptTimeLimit = 300000;
};

#endif
