/*
 * Opens the daemon's listening socket for a binding, either a unix socket file or a TCP address
 * resolved with getaddrinfo. listen() dispatches to listenUnix or listenTcp, which create and bind
 * the descriptor and then pass it to startListening; the unix path also goes through
 * applyUnixAccess first. _fd, _unixPath and _address are the shared state. close(), which the
 * destructor also runs, closes _fd and removes the socket file, so any failure after _fd is set
 * leaves the cleanup to close().
 */
#include "YDListeningSocket.h"

#include "YException.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Throws with the text followed by the strerror message of errorNumber; callers pass errno saved
// before any other call could change it.
[[noreturn]] void fail(const QString& what, int errorNumber)
{
    throw YException(QString("%1. %2").arg(what, QString::fromLocal8Bit(strerror(errorNumber))));
}

// Whether a daemon answers on the socket file at path.
bool someoneListens(const sockaddr_un& address)
{
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    // Any failed connect, including one on a stale file, counts as nobody listening.
    const bool connected = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return connected;
}

} // namespace

YDListeningSocket::~YDListeningSocket()
{
    close();
}

void YDListeningSocket::setUnixAccess(int mode, gid_t group)
{
    _unixMode = mode;
    _unixGroup = group;
}

void YDListeningSocket::listen(const YDDaemonBinding& binding)
{
    if (binding.kind() == YDDaemonBinding::UNIX)
        listenUnix(binding.path());
    else
        listenTcp(binding.host(), binding.port());
}

void YDListeningSocket::startListening(int fd, const char* what)
{
    _fd = fd;
    // _fd is set before listen() so that close() releases the descriptor if listening fails.
    if (::listen(fd, SOMAXCONN) != 0)
        fail(QString("Unable to listen on %1").arg(QLatin1String(what)), errno);
    // The accept loop waits with poll(); a connection that goes away in between must not
    // block it in accept().
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void YDListeningSocket::listenUnix(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for the terminating zero that the zero-initialised address already
    // holds: with a 108-byte sun_path, for example, the longest accepted path is 107 bytes.
    if (size_t(path.size()) >= sizeof address.sun_path)
        throw YException(QString("The socket path %1 is longer than %2 bytes")
                             .arg(QString::fromLocal8Bit(path)).arg(sizeof address.sun_path - 1));
    memcpy(address.sun_path, path.constData(), size_t(path.size()));

    struct stat status;
    // An existing file is replaced only when it is a socket nobody answers on; lstat keeps a
    // symbolic link from being followed to its target.
    if (::lstat(path.constData(), &status) == 0) {
        if (!S_ISSOCK(status.st_mode))
            throw YException(QString("%1 exists and is no socket").arg(QString::fromLocal8Bit(path)));
        if (someoneListens(address))
            throw YException(QString("Another daemon listens on %1").arg(QString::fromLocal8Bit(path)));
        ::unlink(path.constData());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        fail("Unable to create a unix socket", errno);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // errno is saved because close() may overwrite it.
        const int error = errno;
        ::close(fd);
        fail(QString("Unable to bind to %1").arg(QString::fromLocal8Bit(path)), error);
    }
    // _unixPath is set before applyUnixAccess so that close() also removes the bound file when
    // access cannot be applied.
    _unixPath = path;
    _address = "unix://" + path;
    applyUnixAccess(fd, path);
    startListening(fd, path.constData());
}

// Before listen(): until then a client's connect fails, so nobody connects under the
// permissions the umask gave.
void YDListeningSocket::applyUnixAccess(int fd, const QByteArray& path)
{
    _fd = fd; // closed and the file removed by close() when this fails
    // A value of -1 for either setting leaves it as bind created it; the group is set before the
    // mode, and the mode is shown in octal, e.g. 0660 as 660.
    if (_unixGroup != gid_t(-1) && ::chown(path.constData(), uid_t(-1), _unixGroup) != 0)
        fail(QString("Unable to give %1 to group %2").arg(QString::fromLocal8Bit(path)).arg(qint64(_unixGroup)), errno);
    if (_unixMode >= 0 && ::chmod(path.constData(), mode_t(_unixMode)) != 0)
        fail(QString("Unable to set the mode of %1 to %2").arg(QString::fromLocal8Bit(path)).arg(_unixMode, 3, 8, QChar('0')), errno);
}

void YDListeningSocket::listenTcp(const QByteArray& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV takes the port as a number string without a services lookup; only the first
    // address getaddrinfo returns is tried.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int lookup = ::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found);
    if (lookup != 0)
        throw YException(QString("Unable to resolve %1. %2").arg(QString::fromLocal8Bit(host), gai_strerror(lookup)));
    const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    const int reuse = 1;
    // The chain stops at the first failing step, so the errno read below belongs to that step and
    // is taken before freeaddrinfo.
    const bool bound = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) == 0
                       && ::bind(fd, found->ai_addr, found->ai_addrlen) == 0;
    const int error = errno;
    ::freeaddrinfo(found);
    if (!bound) {
        if (fd >= 0)
            ::close(fd);
        fail(QString("Unable to bind to %1:%2").arg(QString::fromLocal8Bit(host)).arg(port), error);
    }

    // getsockname gives the port actually bound, which differs from port when port is 0 and the
    // system picks one.
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    char text[INET6_ADDRSTRLEN] = "";
    const void* ip = local.ss_family == AF_INET6
                         ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(&local)->sin6_addr)
                         : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(&local)->sin_addr);
    ::inet_ntop(local.ss_family, ip, text, sizeof text);
    const int boundPort = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                                                            : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    // In the binding notation: an IPv6 address in brackets.
    const QByteArray shownHost = local.ss_family == AF_INET6 ? '[' + QByteArray(text) + ']' : QByteArray(text);
    _address = "tcp://" + shownHost + ":" + QByteArray::number(boundPort);
    startListening(fd, host.constData());
}

void YDListeningSocket::close()
{
    // Calling close() again, or on a socket never opened, does nothing.
    if (_fd < 0)
        return;
    ::close(_fd);
    _fd = -1;
    if (!_unixPath.isEmpty())
        ::unlink(_unixPath.constData());
    _unixPath.clear();
}
