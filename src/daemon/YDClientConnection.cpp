#include "YDClientConnection.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// More digits than this always declare more than MAX_REQUEST_SIZE.
const int MAX_LENGTH_DIGITS = 10;
const long CHUNK = 64 * 1024;
const std::chrono::milliseconds FINISH_TIME(1000);

} // namespace

YDClientConnection::YDClientConnection(int fd, int stopFd, std::chrono::milliseconds timeLimit)
    : _fd(fd), _stopFd(stopFd), _timeLimit(timeLimit)
{
}

YDClientConnection::~YDClientConnection()
{
    ::close(_fd);
}

YDClientConnection::Wait YDClientConnection::waitFor(short events, Clock::time_point deadline, bool stoppable) const
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return TIME_UP;
        pollfd fds[2] = {{_fd, events, 0}, {_stopFd, POLLIN, 0}};
        const int ready = ::poll(fds, stoppable ? 2 : 1, int(left.count()));
        if (ready < 0 && errno != EINTR)
            return STOP;
        if (ready > 0)
            return fds[1].revents ? STOP : READY;
    }
}

long YDClientConnection::receive(QByteArray* buffer, long most)
{
    const qsizetype before = buffer->size();
    buffer->resize(before + most);
    long got;
    do {
        got = long(::recv(_fd, buffer->data() + before, size_t(most), 0));
    } while (got < 0 && errno == EINTR);
    buffer->resize(before + qMax(got, 0L));
    return got;
}

qint64 YDClientConnection::declaredLength(const QByteArray& received)
{
    const qsizetype colon = received.indexOf(':');
    const qsizetype digits = colon < 0 ? received.size() : colon;
    for (qsizetype i = 0; i < qMin<qsizetype>(digits, MAX_LENGTH_DIGITS + 1); ++i) {
        if (received[i] < '0' || received[i] > '9') {
            _problem = "The request does not start with its length and a colon";
            return -1;
        }
    }
    if (digits > MAX_LENGTH_DIGITS) {
        _problem = QString("The request declares more than %1 bytes").arg(int(MAX_REQUEST_SIZE));
        return -1;
    }
    if (colon < 0)
        return 0;
    const qint64 length = received.left(colon).toLongLong();
    if (colon == 0 || length == 0)
        _problem = "The request declares no length";
    else if (length > MAX_REQUEST_SIZE)
        _problem = QString("The request declares %1 bytes; at most %2 are accepted").arg(length).arg(int(MAX_REQUEST_SIZE));
    else
        return length;
    return -1;
}

YDClientConnection::Outcome YDClientConnection::readRequest(QByteArray* payload)
{
    const Clock::time_point deadline = Clock::now() + _timeLimit;
    QByteArray received;
    qint64 length = 0;
    for (;;) {
        if (length == 0) {
            length = declaredLength(received);
            if (length < 0)
                return BAD_FRAME;
        }
        const qsizetype prefix = received.indexOf(':') + 1;
        if (length > 0 && received.size() - prefix >= length) {
            *payload = received.mid(prefix, length);
            return REQUEST;
        }
        const Wait wait = waitFor(POLLIN, deadline);
        if (wait != READY)
            return wait == STOP ? STOPPED : TIMED_OUT;
        // While the prefix is incomplete, read only a little, so that a frame that is no
        // frame is noticed before much of it is held.
        const long most = length > 0 ? long(qMin<qint64>(CHUNK, prefix + length - received.size())) : 16;
        if (receive(&received, most) <= 0)
            return CLOSED;
    }
}

QByteArray YDClientConnection::frame(const QByteArray& payload)
{
    return QByteArray::number(payload.size()) + ":" + payload;
}

bool YDClientConnection::sendAnswer(const QByteArray& payload)
{
    const QByteArray frame = YDClientConnection::frame(payload);
    const Clock::time_point deadline = Clock::now() + _timeLimit;
    qsizetype sent = 0;
    while (sent < frame.size()) {
        if (waitFor(POLLOUT, deadline, false) != READY)
            return false;
        const ssize_t written = ::send(_fd, frame.constData() + sent, size_t(frame.size() - sent), MSG_NOSIGNAL);
        if (written < 0 && errno != EINTR && errno != EAGAIN)
            return false;
        sent += qMax<ssize_t>(written, 0);
    }
    return true;
}

void YDClientConnection::finish()
{
    ::shutdown(_fd, SHUT_WR);
    const Clock::time_point deadline = Clock::now() + FINISH_TIME;
    QByteArray dropped;
    while (waitFor(POLLIN, deadline) == READY && receive(&dropped, CHUNK) > 0)
        dropped.clear();
}
