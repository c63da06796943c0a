#include "YDClientConnection.h"

#include "YDWireContract.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// More digits than this always declare more than MAX_REQUEST_SIZE.
const int MAX_LENGTH_DIGITS = 10;
// Most requests arrive whole in one read of this size, and a frame that is no frame is
// noticed before more of it is held.
const long FIRST_READ = 4096;
const long CHUNK = 64 * 1024;
// Reads per call while draining, so that a client that keeps sending cannot keep the
// serving thread to itself.
const int DRAIN_READS = 16;

bool wouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

} // namespace

YDClientConnection::YDClientConnection(int fd) : _fd(fd)
{
}

YDClientConnection::~YDClientConnection()
{
    ::close(_fd);
}

long YDClientConnection::receive(long most)
{
    const qsizetype before = _received.size();
    _received.resize(before + most);
    long got;
    do {
        got = long(::recv(_fd, _received.data() + before, size_t(most), 0));
    } while (got < 0 && errno == EINTR);
    const int error = errno;
    _received.resize(before + qMax(got, 0L));
    errno = error;
    return got;
}

qint64 YDClientConnection::declaredLength()
{
    const qsizetype colon = _received.indexOf(':');
    const qsizetype digits = colon < 0 ? _received.size() : colon;
    for (qsizetype i = 0; i < qMin<qsizetype>(digits, MAX_LENGTH_DIGITS + 1); ++i) {
        if (_received[i] < '0' || _received[i] > '9')
            return refuseFrame("The request does not start with its length and a colon");
    }
    if (digits > MAX_LENGTH_DIGITS)
        return refuseFrame(QString("The request declares more than %1 bytes").arg(int(MAX_REQUEST_SIZE)));
    if (colon < 0)
        return 0;
    const qint64 length = _received.left(colon).toLongLong();
    if (colon == 0 || length == 0)
        return refuseFrame("The request declares no length");
    if (length > MAX_REQUEST_SIZE)
        return refuseFrame(QString("The request declares %1 bytes; at most %2 are accepted").arg(length).arg(int(MAX_REQUEST_SIZE)));
    _prefixSize = colon + 1;
    return length;
}

qint64 YDClientConnection::refuseFrame(const QString& reason)
{
    setErrorCode(YD_ERROR_INVALID_PARAMETER);
    setErrorString(reason);
    return -1;
}

YDClientConnection::Outcome YDClientConnection::readRequest()
{
    for (;;) {
        // Once the length is known, one byte more than the rest of the frame is asked for:
        // getting fewer shows that the client sent nothing beyond its request.
        const long most = _length > 0 ? long(qMin<qint64>(CHUNK, _prefixSize + _length - _received.size())) + 1
                                      : FIRST_READ;
        const long got = receive(most);
        if (got == 0)
            return CLOSED;
        if (got < 0)
            return wouldBlock() ? INCOMPLETE : CLOSED;
        if (_length == 0) {
            _length = declaredLength();
            if (_length < 0)
                return BAD_FRAME;
        }
        const qint64 frameSize = _prefixSize + _length;
        if (_length > 0 && _received.size() >= frameSize) {
            _mayHoldUnreadBytes = got == most || _received.size() > frameSize;
            _payload = _received.mid(_prefixSize, _length);
            _received = QByteArray();
            return REQUEST;
        }
        // A short read took everything that had arrived.
        if (got < most)
            return INCOMPLETE;
    }
}

YDClientConnection::Progress YDClientConnection::sendAnswer(const QByteArray& payload)
{
    _answer = YDWireContract::frame(payload);
    _sent = 0;
    return continueSending();
}

YDClientConnection::Progress YDClientConnection::continueSending()
{
    while (_sent < _answer.size()) {
        const ssize_t written = ::send(_fd, _answer.constData() + _sent, size_t(_answer.size() - _sent),
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return wouldBlock() ? BLOCKED : FAILED;
        }
        _sent += written;
    }
    _answer = QByteArray();
    return DONE;
}

YDClientConnection::Progress YDClientConnection::drain()
{
    ::shutdown(_fd, SHUT_WR);
    return continueDraining();
}

YDClientConnection::Progress YDClientConnection::continueDraining()
{
    char dropped[16 * 1024];
    for (int reads = 0; reads < DRAIN_READS; ++reads) {
        const ssize_t got = ::recv(_fd, dropped, sizeof dropped, 0);
        if (got == 0 || (got < 0 && errno != EINTR))
            return got < 0 && wouldBlock() ? BLOCKED : DONE;
    }
    return BLOCKED;
}
