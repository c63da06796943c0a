#ifndef YDPACKAGEOPENER_H
#define YDPACKAGEOPENER_H

#include "YDFileDescriptor.h"

#include <QString>
#include <chrono>

class YDClientIdentity;

// Opens the package file that a client names with that client's rights, so that a client
// stages only what it could read itself. A daemon that may take other users' rights (root,
// or CAP_SETUID and CAP_SETGID) opens the file in a short-lived child process that takes the
// client's user, group and groups and passes the descriptor back; the daemon itself keeps
// its rights throughout. Root, the daemon's own user and clients of unknown identity (TCP)
// open with the daemon's rights, and so does every client of a daemon without those
// capabilities. A file that cannot be opened is refused with one text, "Bad package P:
// Can't read package file P.", whether it is missing or only out of the client's reach.
class YDPackageOpener
{
public:
    typedef std::chrono::steady_clock Clock;

    // Throws YDDaemonError: YD_ERROR_FILE_ERROR for a file that cannot be opened,
    // YD_ERROR_TIMEOUT when the child has not answered by the deadline, YD_ERROR_SERVER_ERR
    // when no child could be started.
    static YDFileDescriptor open(const QString& path, const YDClientIdentity& client, Clock::time_point deadline);

    // Whether this process may take the rights of other users.
    static bool maySwitchUsers();

private:
    static YDFileDescriptor openAsClient(const QByteArray& path, const YDClientIdentity& client,
                                         Clock::time_point deadline);
};

#endif
