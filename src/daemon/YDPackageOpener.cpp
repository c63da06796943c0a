/*
 * Opens a client's package file either directly or, for a known unprivileged client of a daemon
 * that can switch users, in a forked child. That child takes the client's groups, group and user,
 * opens the file and sends the descriptor back over a socket pair with SCM_RIGHTS. The parent
 * polls for the report until the deadline, kills a late child and always reaps it. The ChildReport
 * tells a failed credential switch apart from a failed open.
 */
#include "YDPackageOpener.h"

#include "YDClientIdentity.h"
#include "YDDaemonError.h"
#include "YDLog.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// O_NONBLOCK keeps opening a FIFO from blocking, and O_NOCTTY keeps a terminal from becoming the
// controlling one.
const int OPEN_FLAGS = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// What the child reports: 0 with the descriptor attached, or the errno of the step that
// failed.
struct ChildReport
{
    // errno of setgroups, setresgid, setresuid or prctl; when it is set, no open was tried.
    int switchError;
    // errno of open, set only after the switch succeeded.
    int openError;
};

[[noreturn]] void refuse(const QString& path)
{
    throw YDDaemonError(YD_ERROR_FILE_ERROR, QString("Bad package %1: Can't read package file %1.").arg(path));
}

[[noreturn]] void serverError(const QString& text)
{
    throw YDDaemonError(YD_ERROR_SERVER_ERR, QString("%1. %2").arg(text, QString::fromLocal8Bit(strerror(errno))));
}

void sendReport(int channel, const ChildReport& report, int fd)
{
    iovec data{const_cast<ChildReport*>(&report), sizeof report};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    // The descriptor is attached only when the open succeeded; otherwise the report travels alone.
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        memcpy(CMSG_DATA(header), &fd, sizeof fd);
    }
    // MSG_NOSIGNAL turns a closed parent end into an error instead of SIGPIPE; nothing is left to
    // do about that error before _exit.
    [[maybe_unused]] const ssize_t sent = ::sendmsg(channel, &message, MSG_NOSIGNAL);
}

// In the forked child of a process with threads: system calls only, on data prepared
// before the fork. The daemon's descriptors are closed and the child is kept from being
// traced or inspected by the client it becomes, since its memory is a copy of the daemon's.
// Groups first, then the group, then the user, after which the child has no rights beyond
// the client's.
[[noreturn]] void openInChild(int channel, const char* path, const YDClientIdentity& client,
                              const std::vector<gid_t>& groups)
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    // Closes every descriptor except channel: with channel 7 that is 0 to 6 and 8 upward, and
    // channel 0 leaves no range below it.
    if (channel > 0)
        ::close_range(0, unsigned(channel) - 1, 0);
    ::close_range(unsigned(channel) + 1, ~0U, 0);
    ::prctl(PR_SET_DUMPABLE, 0);
    ChildReport report{0, 0};
    int fd = -1;
    // PR_SET_DUMPABLE is set again after the user change, since changing credentials resets that
    // flag.
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(client.gid(), client.gid(), client.gid()) != 0
        || ::setresuid(client.uid(), client.uid(), client.uid()) != 0 || ::prctl(PR_SET_DUMPABLE, 0) != 0) {
        report.switchError = errno;
    } else {
        fd = ::open(path, OPEN_FLAGS);
        if (fd < 0)
            report.openError = errno;
    }
    sendReport(channel, report, fd);
    ::_exit(0);
}

// Waits for the child's report until the deadline; false when none came in time.
bool receiveReport(int channel, YDPackageOpener::Clock::time_point deadline, ChildReport* report, int* fd)
{
    for (;;) {
        // The remainder is rounded up so that less than a millisecond still waits, and it is
        // clamped to 0 once the deadline has passed.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - YDPackageOpener::Clock::now());
        pollfd ready{channel, POLLIN, 0};
        const int count = ::poll(&ready, 1, int(std::max<qint64>(left.count(), 0)));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        break;
    }
    iovec data{report, sizeof *report};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(channel, &message, MSG_CMSG_CLOEXEC);
    // A short read, including 0 when the child closed its end without sending, is reported as a
    // failed switch with EIO.
    if (got != ssize_t(sizeof *report)) {
        // The child ended without a word.
        *report = ChildReport{EIO, 0};
        return true;
    }
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (header && header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS)
        memcpy(fd, CMSG_DATA(header), sizeof *fd);
    return true;
}

void waitFor(pid_t child)
{
    // Reaps the child, retrying whenever a signal interrupts waitpid.
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

bool YDPackageOpener::maySwitchUsers()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // CAP_TO_INDEX picks the 32-bit word and CAP_TO_MASK the bit of a capability within the
    // effective set.
    const auto has = [&](int capability) { return data[CAP_TO_INDEX(capability)].effective & CAP_TO_MASK(capability); };
    return has(CAP_SETUID) && has(CAP_SETGID);
}

YDFileDescriptor YDPackageOpener::open(const QString& path, const YDClientIdentity& client, Clock::time_point deadline)
{
    const QByteArray file = QFile::encodeName(path);
    if (client.isKnown() && !client.isPrivileged() && maySwitchUsers()) {
        YDFileDescriptor opened = openAsClient(file, client, deadline);
        // An invalid descriptor means the child could not open the file as the client, and it gets
        // the same refusal as a failed direct open.
        if (!opened.isValid())
            refuse(path);
        return opened;
    }
    YDFileDescriptor opened(::open(file.constData(), OPEN_FLAGS));
    if (!opened.isValid())
        refuse(path);
    return opened;
}

YDFileDescriptor YDPackageOpener::openAsClient(const QByteArray& path, const YDClientIdentity& client,
                                               Clock::time_point deadline)
{
    // Collected before fork, since the child runs system calls only.
    const std::vector<gid_t> groups = client.allGroups();
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0)
        serverError("Unable to open the package file as its client");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        openInChild(channel[1], path.constData(), client, groups);
    }
    ::close(channel[1]);
    const YDFileDescriptor parentEnd(channel[0]);
    // Checked only after channel[1] is closed and channel[0] is owned, so both ends are released
    // on this error.
    if (child < 0)
        serverError("Unable to open the package file as its client");
    ChildReport report{0, 0};
    int fd = -1;
    const bool answered = receiveReport(parentEnd.get(), deadline, &report, &fd);
    // A late child is killed before waiting, so waitFor cannot block on it.
    if (!answered)
        ::kill(child, SIGKILL);
    waitFor(child);
    // Owned before any throw below, so a received descriptor is closed on those paths.
    YDFileDescriptor opened(fd);
    if (!answered)
        throw YDDaemonError(YD_ERROR_TIMEOUT, "The package file could not be opened in time; nothing was staged, try again");
    if (report.switchError != 0) {
        // errno takes the child's value so that serverError reports the child's failure.
        errno = report.switchError;
        serverError(QString("Unable to take the rights of user %1 to open the package file").arg(client.uid()));
    }
    // A failed open is only logged; the invalid descriptor returned makes open() refuse the file.
    if (report.openError != 0)
        yDebug1(YD_LOG) << "User" << uint(client.uid()) << "cannot open the package file:" << strerror(report.openError) << endl;
    return opened;
}
