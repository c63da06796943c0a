#include "YDNamedPipe.h"

#include <QDeadlineTimer>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// The same rule for every wait: timeToLive in ms, 0 or less without limit.
static QDeadlineTimer deadlineIn(long timeToLive)
{
    return timeToLive > 0 ? QDeadlineTimer(qint64(timeToLive)) : QDeadlineTimer(QDeadlineTimer::Forever);
}

YDNamedPipe::YDNamedPipe(const char* pipePath)
    : _pipeHandle(-1), _pipePath(pipePath), _lastError(YNP_OK)
{
}

YDNamedPipe::~YDNamedPipe() = default;

void YDNamedPipe::setFailure(YNP_ERROR error, int errorNumber)
{
    _lastError = error;
    _lastErrorNumber = errorNumber;
    setLastErrorString(std::strerror(errorNumber));
}

// poll() rather than select(): a process with many open files (a web server) hands out
// descriptors of 1024 and above, which a select() descriptor set cannot hold.
YDNamedPipe::WaitResult YDNamedPipe::waitFor(short events, long timeToLive)
{
    const QDeadlineTimer deadline = deadlineIn(timeToLive);
    pollfd descriptor = {_pipeHandle, events, 0};
    for (;;) {
        const qint64 remaining = deadline.remainingTime();
        const int waitMs = remaining < 0 ? -1 : int(qMin<qint64>(remaining, INT_MAX));
        const int result = ::poll(&descriptor, 1, waitMs);
        if (result > 0)
            return READY;
        if (result == 0)
            return TIMED_OUT;
        if (errno != EINTR)
            return WAIT_FAILED;
    }
}

bool YDNamedPipe::waitOrFail(short events, long timeToLive)
{
    switch (waitFor(events, timeToLive)) {
    case READY:
        return true;
    case TIMED_OUT:
        // No call failed, so errno says nothing about this; give the time-out's own text.
        setFailure(YNP_TIMEOUT, ETIMEDOUT);
        return false;
    case WAIT_FAILED:
        break;
    }
    setFailure(YNP_UNKNOWN, errno);
    return false;
}

bool YDNamedPipe::connectSocket(const sockaddr* address, socklen_t length, long timeToLive)
{
    closeSocket(); // a second connect must not leak the first descriptor
    const QDeadlineTimer deadline = deadlineIn(timeToLive);
    _pipeHandle = ::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int error = _pipeHandle == -1 ? errno : 0;
    while (error == 0 && ::connect(_pipeHandle, address, length) != 0) {
        error = errno;
        // A unix-domain listener with a full queue refuses a non-blocking connect with
        // EAGAIN instead of letting it wait: try again shortly, within the limit.
        if (error == EAGAIN && !deadline.hasExpired()) {
            ::usleep(10 * 1000);
            error = 0;
        } else if (error == EAGAIN) {
            error = ETIMEDOUT;
        }
    }
    if (error == EINPROGRESS)
        error = finishConnect(millisecondsLeft(deadline));
    if (error == 0 && ::fcntl(_pipeHandle, F_SETFL, ::fcntl(_pipeHandle, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error != 0) {
        setFailure(YNP_CONNECT_ERROR, error);
        closeSocket();
        return false;
    }
    if (_lastError == YNP_CONNECT_ERROR) {
        // A connect failure describes no open connection: once connected, forget it. Read
        // and write failures stay until replaced.
        _lastError = YNP_OK;
        _lastErrorNumber = 0;
        _lastErrorString.clear();
    }
    return true;
}

int YDNamedPipe::finishConnect(long timeToLive)
{
    switch (waitFor(POLLOUT, timeToLive)) {
    case TIMED_OUT:
        return ETIMEDOUT;
    case WAIT_FAILED:
        return errno;
    case READY:
        break;
    }
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(_pipeHandle, SOL_SOCKET, SO_ERROR, &error, &length) == 0 ? error : errno;
}

long YDNamedPipe::millisecondsLeft(const QDeadlineTimer& deadline)
{
    if (deadline.isForever())
        return 0;
    return long(qBound(qint64(1), deadline.remainingTime(), qint64(LONG_MAX)));
}

void YDNamedPipe::closeSocket()
{
    if (_pipeHandle == -1)
        return;
    ::close(_pipeHandle);
    _pipeHandle = -1;
}

bool YDNamedPipe::write(const char* data, size_t dataLength, size_t* written, long timeToLive)
{
    if (_pipeHandle == -1)
        return false;
    // A fresh connection's send buffer takes a whole request, so the first send goes out
    // without waiting; only a full buffer makes it poll. MSG_NOSIGNAL: a daemon that went
    // away must give an error, not kill the host process with SIGPIPE.
    ssize_t sent = ::send(_pipeHandle, data, dataLength, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!waitOrFail(POLLOUT, timeToLive))
            return false;
        sent = ::send(_pipeHandle, data, dataLength, MSG_NOSIGNAL);
    } else if (sent > 0 && size_t(sent) < dataLength) {
        // The rest goes as one blocking send would have sent it: a blocking descriptor
        // waits for room; a non-blocking one, or an error, leaves the partial count.
        const ssize_t rest = ::send(_pipeHandle, data + sent, dataLength - size_t(sent), MSG_NOSIGNAL);
        if (rest > 0)
            sent += rest;
    }
    if (sent < 0) {
        setFailure(YNP_WRITE_ERROR, errno);
        return false;
    }
    *written = size_t(sent);
    return true;
}

bool YDNamedPipe::read(char* data, size_t dataLength, size_t* dataRead, long timeToLive)
{
    if (_pipeHandle == -1 || !waitOrFail(POLLIN, timeToLive))
        return false;
    const ssize_t received = ::read(_pipeHandle, data, dataLength);
    if (received < 0) {
        setFailure(YNP_READ_ERROR, errno);
        return false;
    }
    if (received == 0) {
        // End of stream sets no errno, so the system has no description of it.
        _lastError = YNP_CONNECTION_CLOSED;
        _lastErrorNumber = 0;
        _lastErrorString = QStringLiteral("Connection closed by peer");
        return false;
    }
    *dataRead = size_t(received);
    return true;
}
