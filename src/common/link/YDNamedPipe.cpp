#include "YDNamedPipe.h"

#include <QDeadlineTimer>
#include <cerrno>
#include <climits>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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
    QDeadlineTimer deadline = timeToLive > 0 ? QDeadlineTimer(qint64(timeToLive))
                                             : QDeadlineTimer(QDeadlineTimer::Forever);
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
