/*
 * Builds a client's identity from what the kernel reports about a unix-socket peer, or from this
 * process's own ids. Each group list is fetched by trying a fixed-size buffer first and retrying
 * once with the size the call reports. allGroups() adds the groups the password and group files
 * give the user, and returns them sorted without duplicates.
 */
#include "YDClientIdentity.h"

#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The groups of the process at the other end of a unix socket; read into a buffer on the
// stack first, since every connection asks.
std::vector<gid_t> peerGroups(int fd)
{
    // With a 4-byte gid_t these 64 entries are 256 bytes; a peer in 100 groups fails with ERANGE
    // and length set to 400, so the second call gets a vector of 100.
    gid_t usual[64];
    socklen_t length = sizeof usual;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, usual, &length) == 0)
        return std::vector<gid_t>(usual, usual + length / sizeof(gid_t));
    // ERANGE tells the length needed.
    if (errno != ERANGE || length <= sizeof usual)
        return {};
    std::vector<gid_t> groups(length / sizeof(gid_t));
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &length) != 0)
        return {};
    groups.resize(length / sizeof(gid_t));
    return groups;
}

// The groups that the group file gives the user, its primary group first.
std::vector<gid_t> groupsOfUser(uid_t uid, gid_t gid)
{
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // A uid with no password entry, or a failed lookup, keeps only its primary group.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {gid};
    std::vector<gid_t> groups(32);
    int count = int(groups.size());
    // getgrouplist returns -1 when the groups exceed count and sets count to how many there are,
    // so the retry uses exactly that size; a second failure falls back to the primary group alone.
    if (::getgrouplist(found->pw_name, gid, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        if (::getgrouplist(found->pw_name, gid, groups.data(), &count) < 0)
            return {gid};
    }
    groups.resize(size_t(count));
    return groups;
}

} // namespace

YDClientIdentity::YDClientIdentity(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, pid_t pid)
    : _known(true), _uid(uid), _gid(gid), _pid(pid), _groups(groups)
{
}

std::optional<YDClientIdentity> YDClientIdentity::ofPeer(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // A length other than sizeof(ucred) means the option did not fill the struct, so the peer
    // counts as having no identity.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return std::nullopt;
    return YDClientIdentity(credentials.uid, credentials.gid, peerGroups(fd), credentials.pid);
}

YDClientIdentity YDClientIdentity::ofThisProcess()
{
    // getgroups(0, nullptr) only counts; a -1 from either call is clamped to 0, which leaves the
    // list empty instead of sizing a vector from a negative number.
    std::vector<gid_t> groups(size_t(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(size_t(std::max(::getgroups(int(groups.size()), groups.data()), 0)));
    return YDClientIdentity(::geteuid(), ::getegid(), groups, ::getpid());
}

bool YDClientIdentity::isPrivileged() const
{
    // The daemon never changes its user.
    static const uid_t own = ::geteuid();
    // A default object, as for a TCP peer, is never privileged, whatever _uid holds.
    return _known && (_uid == 0 || _uid == own);
}

std::vector<gid_t> YDClientIdentity::allGroups() const
{
    // User groups {100, 20, 27} and process groups {27, 1000} give {20, 27, 100, 1000}; sorting
    // drops the primary-first order.
    std::vector<gid_t> all = groupsOfUser(_uid, _gid);
    all.insert(all.end(), _groups.begin(), _groups.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}
