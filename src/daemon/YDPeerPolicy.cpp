/*
 * Decides whether a local peer may use the daemon by comparing its credentials with sets of
 * allowed user and group ids. Names in the configuration are turned into ids once, through the
 * system account database. Each user's supplementary groups are fetched with getgrouplist on first
 * use and cached per uid. peerOf reads the peer's credentials from the kernel with SO_PEERCRED.
 */
#include "YDPeerPolicy.h"

#include "YDClientIdentity.h"
#include "YException.h"

#include <QByteArray>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>

namespace {

// A numeric id, or the id that the lookup finds for the name; throws for neither.
template <typename Id, typename Lookup>
Id resolve(const QString& nameOrId, const char* kind, Lookup lookup)
{
    // A number is taken as an id before any lookup, so " 1000 " means uid 1000 even if a user is
    // named "1000". A negative or non-numeric text falls through to the name lookup.
    bool numeric = false;
    const uint id = nameOrId.trimmed().toUInt(&numeric);
    if (numeric)
        return Id(id);
    Id found = 0;
    if (!lookup(nameOrId.trimmed().toLocal8Bit(), &found))
        throw YException(QString("No %1 named %2").arg(QLatin1String(kind), nameOrId));
    return found;
}

bool userNamed(const QByteArray& name, uid_t* uid)
{
    // getpwnam's entry is read at once; only the id is copied out of it.
    const passwd* entry = ::getpwnam(name.constData());
    if (entry)
        *uid = entry->pw_uid;
    return entry != nullptr;
}

bool groupNamed(const QByteArray& name, gid_t* gid)
{
    const group* entry = ::getgrnam(name.constData());
    if (entry)
        *gid = entry->gr_gid;
    return entry != nullptr;
}

} // namespace

void YDPeerPolicy::allowUsers(const QStringList& users)
{
    for (const QString& user : users)
        allowUser(resolve<uid_t>(user, "user", userNamed));
}

void YDPeerPolicy::allowGroups(const QStringList& groups)
{
    for (const QString& name : groups)
        allowGroup(resolve<gid_t>(name, "group", groupNamed));
}

bool YDPeerPolicy::allows(uid_t uid, gid_t gid)
{
    // The peer's own uid and primary gid are checked first, without touching the group database.
    if (_users.count(uid) || _groups.count(gid))
        return true;
    for (const gid_t supplementary : supplementaryGroups(uid, gid)) {
        if (_groups.count(supplementary))
            return true;
    }
    return false;
}

bool YDPeerPolicy::allows(const YDClientIdentity& client)
{
    // Groups the client's process holds are checked before the account-based checks.
    for (const gid_t group : client.groups()) {
        if (_groups.count(group))
            return true;
    }
    return allows(client.uid(), client.gid());
}

const std::vector<gid_t>& YDPeerPolicy::supplementaryGroups(uid_t uid, gid_t gid)
{
    const auto known = _supplementaryGroups.find(uid);
    if (known != _supplementaryGroups.end())
        return known->second;
    // The cache entry is made before the lookup, so a uid with no passwd entry is remembered with
    // an empty list and is not looked up again. A reference into a std::map stays valid when other
    // entries are added later.
    std::vector<gid_t>& groups = _supplementaryGroups[uid];
    const passwd* user = ::getpwuid(uid);
    if (!user)
        return groups;
    int count = 32;
    groups.resize(size_t(count));
    // With more than 32 groups, getgrouplist returns -1 and sets count to the number needed. For a
    // user in 40 groups, the list grows to 40 and the call is repeated. The final resize trims the
    // list to the count actually filled.
    if (::getgrouplist(user->pw_name, gid, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        ::getgrouplist(user->pw_name, gid, groups.data(), &count);
    }
    groups.resize(size_t(count));
    return groups;
}

bool YDPeerPolicy::peerOf(int fd, uid_t* uid, gid_t* gid, pid_t* pid)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // A failed call, or a reply of an unexpected size, answers false and leaves the outputs
    // untouched.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return false;
    *uid = credentials.uid;
    *gid = credentials.gid;
    *pid = credentials.pid;
    return true;
}
