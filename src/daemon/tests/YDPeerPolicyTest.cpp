/*
 * Tests YDPeerPolicy end to end. It checks which uid and gid pairs pass once users and groups are
 * allowed by name or by decimal id. It checks that an unknown name is refused with a YException
 * naming it. It checks that peerOf reads the credentials of a unix socket's peer and fails on a
 * pipe. It also checks that the supplementary groups in a YDClientIdentity count as the primary
 * group does.
 */
#include "YDClientIdentity.h"
#include "YDPeerPolicy.h"
#include "YException.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The ids the cases use for the account named "nobody" and the group named "nogroup", as the rows
// below require.
const uid_t NOBODY = 65534;
const gid_t NOGROUP = 65534;

// Calls the given allow member on a fresh policy and returns the exception's text, or "accepted"
// when nothing is thrown, so one comparison checks both that a list is refused and what the
// message says.
QString refusal(void (YDPeerPolicy::*allow)(const QStringList&), const QStringList& names)
{
    YDPeerPolicy policy;
    try {
        (policy.*allow)(names);
    } catch (const YException& e) {
        return QString::fromLatin1(e.what());
    }
    return "accepted";
}

} // namespace

TEST(YDPeerPolicyTest, AllowsUsersAndGroupsByNameOrIdAndNobodyElse)
{
    // Each row gives the allowed names, the peer's ids and the expected verdict: an empty policy
    // refuses even uid 0, " 65534 " is read as an id despite its spaces, and a group match alone
    // is enough.
    const struct {
        QStringList users;
        QStringList groups;
        uid_t uid;
        gid_t gid;
        bool allowed;
    } cases[] = {
        {{}, {}, 0, 0, false},
        {{"root"}, {}, 0, 0, true},
        {{"0"}, {}, 0, 1234, true},
        {{"root"}, {}, NOBODY, NOGROUP, false},
        {{"nobody"}, {}, NOBODY, NOGROUP, true},
        {{" 65534 "}, {}, NOBODY, 0, true},
        {{}, {"nogroup"}, 4321, NOGROUP, true},
        {{}, {"65534"}, 4321, NOGROUP, true},
        {{}, {"root"}, 4321, NOGROUP, false},
        {{"root", "nobody"}, {"root"}, 4321, 4321, false},
    };
    for (const auto& c : cases) {
        YDPeerPolicy policy;
        policy.allowUsers(c.users);
        policy.allowGroups(c.groups);
        EXPECT_EQ(c.allowed, policy.allows(c.uid, c.gid))
            << c.users.join(',').toStdString() << " / " << c.groups.join(',').toStdString() << " for " << c.uid
            << ":" << c.gid;
    }
    // The error names the unknown entry even when a known name comes before it in the list.
    EXPECT_EQ("No user named no-such-user-x", refusal(&YDPeerPolicy::allowUsers, {"root", "no-such-user-x"}));
    EXPECT_EQ("No group named no-such-group-x", refusal(&YDPeerPolicy::allowGroups, {"no-such-group-x"}));
}

TEST(YDPeerPolicyTest, TheKernelNamesThePeerOfAUnixSocketOnly)
{
    int pair[2];
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
    // Preset before the call; both ends of a socketpair belong to this process, so peerOf must
    // report its effective ids and pid.
    uid_t uid = 1;
    gid_t gid = 1;
    pid_t pid = 0;
    EXPECT_TRUE(YDPeerPolicy::peerOf(pair[0], &uid, &gid, &pid));
    EXPECT_EQ(::geteuid(), uid);
    EXPECT_EQ(::getegid(), gid);
    EXPECT_EQ(::getpid(), pid);
    ::close(pair[0]);
    ::close(pair[1]);

    int pipeEnds[2];
    ASSERT_EQ(0, ::pipe(pipeEnds));
    // A pipe has no peer credentials, so peerOf returns false there.
    EXPECT_FALSE(YDPeerPolicy::peerOf(pipeEnds[0], &uid, &gid, &pid));
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

// A process may hold groups that the group file does not give its user (a service started
// with extra groups): they count as the process's own group does.
TEST(YDPeerPolicyTest, TheGroupsAProcessHoldsCount)
{
    const uid_t noAccount = 40001;
    YDPeerPolicy policy;
    policy.allowGroups({"nogroup"});
    // The third argument lists held groups: NOGROUP among them passes, {4, 5} does not, and an
    // empty list still passes through the primary gid.
    EXPECT_TRUE(policy.allows(YDClientIdentity(noAccount, noAccount, {4, NOGROUP})));
    EXPECT_FALSE(policy.allows(YDClientIdentity(noAccount, noAccount, {4, 5})));
    EXPECT_TRUE(policy.allows(YDClientIdentity(noAccount, NOGROUP, {})));

    int pair[2];
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
    const std::optional<YDClientIdentity> peer = YDClientIdentity::ofPeer(pair[0]);
    ::close(pair[0]);
    ::close(pair[1]);
    ASSERT_TRUE(peer);
    const YDClientIdentity self = YDClientIdentity::ofThisProcess();
    EXPECT_EQ(self.uid(), peer->uid());
    EXPECT_EQ(self.gid(), peer->gid());
    std::vector<gid_t> peerGroups = peer->groups();
    std::vector<gid_t> ownGroups = self.groups();
    // Sorted because only which groups are held is compared, not the order the two sources give
    // them in.
    std::sort(peerGroups.begin(), peerGroups.end());
    std::sort(ownGroups.begin(), ownGroups.end());
    EXPECT_EQ(ownGroups, peerGroups);
}
