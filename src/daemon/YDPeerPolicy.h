#ifndef YDPEERPOLICY_H
#define YDPEERPOLICY_H

#include <QString>
#include <QStringList>
#include <map>
#include <set>
#include <sys/types.h>
#include <vector>

class YDClientIdentity;

// Which local processes may use the daemon: those running as an allowed user, or with an
// allowed group as their own group, as one of their user's supplementary groups or as one
// of the groups their process holds. The peer of a unix socket is known from the kernel
// (SO_PEERCRED, SO_PEERGROUPS), so it cannot pretend.
class YDPeerPolicy
{
public:
    // User and group names or numeric ids; throws YException naming one that does not exist.
    void allowUsers(const QStringList& users);
    void allowGroups(const QStringList& groups);
    void allowUser(uid_t uid) { _users.insert(uid); }
    void allowGroup(gid_t gid) { _groups.insert(gid); }

    // Remembers each user's supplementary groups after the first look, so a change of
    // membership takes a restart.
    bool allows(uid_t uid, gid_t gid);
    // Also counts the groups that the client's process holds, which the group file may
    // not name (a service given extra groups when it started).
    bool allows(const YDClientIdentity& client);

    // The process at the other end of a connected unix socket; false when the kernel
    // does not say (not a unix socket).
    static bool peerOf(int fd, uid_t* uid, gid_t* gid, pid_t* pid);

private:
    const std::vector<gid_t>& supplementaryGroups(uid_t uid, gid_t gid);

    std::set<uid_t> _users;
    std::set<gid_t> _groups;
    std::map<uid_t, std::vector<gid_t>> _supplementaryGroups;
};

#endif
