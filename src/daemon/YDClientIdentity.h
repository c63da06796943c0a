#ifndef YDCLIENTIDENTITY_H
#define YDCLIENTIDENTITY_H

#include <optional>
#include <sys/types.h>
#include <vector>

// Who sent a request: the user, group and supplementary groups of the process at the other
// end of a unix socket, as the kernel names them (SO_PEERCRED, SO_PEERGROUPS), so that it
// cannot pretend. A TCP peer has no identity: the default object is unknown.
class YDClientIdentity
{
public:
    YDClientIdentity() = default;
    YDClientIdentity(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, pid_t pid = 0);

    // The process at the other end of a connected unix socket; nothing when the kernel does
    // not say (not a unix socket).
    static std::optional<YDClientIdentity> ofPeer(int fd);
    // This process, for commands that the daemon runs on its own behalf (and in tests).
    static YDClientIdentity ofThisProcess();

    bool isKnown() const { return _known; }
    uid_t uid() const { return _uid; }
    gid_t gid() const { return _gid; }
    pid_t pid() const { return _pid; }
    // The process's supplementary groups.
    const std::vector<gid_t>& groups() const { return _groups; }
    // Root, or the daemon's own user.
    bool isPrivileged() const;
    // The process's groups together with those its user belongs to (the group file), so
    // that the client keeps the rights that a fresh login would give it.
    std::vector<gid_t> allGroups() const;

private:
    bool _known = false;
    uid_t _uid = uid_t(-1);
    gid_t _gid = gid_t(-1);
    pid_t _pid = 0;
    std::vector<gid_t> _groups;
};

#endif
