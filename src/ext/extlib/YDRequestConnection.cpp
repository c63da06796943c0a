/*
 * Holds the transport logic both kinds of connection share. Each kind hands its socket to
 * useSocket() and brackets its connect with startExchange() and then connected() or keepFailure().
 * Every later read and write waits at most nextWait() and records a socket failure as a script
 * error code plus the kind's own text.
 */
#include "YDRequestConnection.h"

#include "YDBinding.h"
#include "YDLocalRequestConnection.h"
#include "YDLog.h"
#include "YDTcpRequestConnection.h"

#include <cerrno>
#include <poll.h>

namespace {

// readAll() reads at most this many bytes in one call; anything beyond is left for read().
const qsizetype FIRST_CHUNK_SIZE = 65536;

} // namespace

YDRequestConnection* YDRequestConnection::createConnection(const QByteArray& binding, long timeout,
                                                           const QByteArray& tmp_dir)
{
    yDebug3(YD_LOG) << "Creating connection for binding" << binding << endl;
    const YDBinding where = YDBinding::parse(binding, tmp_dir);
    if (where.kind() == YDBinding::TCP)
        return new YDTcpRequestConnection(where.host(), where.port(), timeout);
    return new YDLocalRequestConnection(where.path(), timeout);
}

YDRequestConnection::YDRequestConnection(long timeout, const char* writeFailureLead)
    : _timeout(timeout), _writeFailureLead(writeFailureLead)
{
}

YD_ERROR_CODE YDRequestConnection::errorCodeFor(YNP_ERROR error, int errorNumber)
{
    if (error == YNP_OK)
        return YD_ERROR_NO_ERROR;
    // The error number is checked too, so a connect, read or write failure carrying ETIMEDOUT
    // still reads as a time-out.
    if (error == YNP_TIMEOUT || errorNumber == ETIMEDOUT)
        return YD_ERROR_TIMEOUT;
    switch (error) {
    case YNP_CONNECT_ERROR:
    case YNP_READ_ERROR:
    case YNP_WRITE_ERROR:
        return YD_ERROR_NETWORK_ERR;
    default:
        return YD_ERROR_UNKNOWN;
    }
}

void YDRequestConnection::startExchange()
{
    // Example: a 1000 ms time-out gives a 4000 ms exchange deadline; a time-out of 0 or less gives
    // -1, a deadline that never expires.
    const qint64 limit = _timeout > 0 ? qint64(_timeout) * EXCHANGE_TIMEOUTS : -1;
    _exchangeDeadline = QDeadlineTimer(limit);
}

void YDRequestConnection::connected()
{
    setErrorCode(YD_ERROR_NO_ERROR);
    setErrorString(QString());
}

void YDRequestConnection::keepFailure()
{
    setErrorCode(errorCodeFor(_socket->getLastError(), _socket->getLastErrorNumber()));
    setErrorString(failureText());
}

long YDRequestConnection::nextWait() const
{
    if (_timeout <= 0)
        return 0;
    // Takes the smaller of one time-out and the time left in the exchange: with a 1000 ms time-out
    // and 300 ms left, the wait is 300 ms.
    return qMin(_timeout, YDNamedPipe::millisecondsLeft(_exchangeDeadline));
}

qint64 YDRequestConnection::write(const QByteArray& data)
{
    size_t written = 0;
    if (!isValid())
        return -1; // disconnected: there is no socket to write to
    if (!_socket->write(data.constData(), size_t(data.size()), &written, nextWait())) {
        keepFailure();
        yDebugError(YD_LOG) << _writeFailureLead << errorString() << endl;
        return -1;
    }
    yDebug3(YD_LOG) << "Written" << data << "over the connection." << endl;
    return qint64(written);
}

qint64 YDRequestConnection::read(char* data, qint64 totalDataLength)
{
    if (totalDataLength <= 0)
        return 0;
    if (!isValid())
        return -1;
    qint64 stored = 0;
    // One socket read may return fewer bytes than asked, so this loops; each pass gets its own
    // wait, still bounded by the exchange deadline.
    while (stored < totalDataLength) {
        size_t received = 0;
        if (!_socket->read(data + stored, size_t(totalDataLength - stored), &received, nextWait()))
            return failRead();
        stored += qint64(received);
    }
    return totalDataLength;
}

qint64 YDRequestConnection::failRead()
{
    keepFailure();
    yDebugError(YD_LOG) << "Unable to read from server." << errorString() << endl;
    return -1;
}

QByteArray YDRequestConnection::readAll()
{
    if (!isValid())
        return QByteArray();
    QByteArray chunk(FIRST_CHUNK_SIZE, Qt::Uninitialized);
    size_t received = 0;
    if (!_socket->read(chunk.data(), size_t(FIRST_CHUNK_SIZE), &received, nextWait())) {
        keepFailure();
        return QByteArray();
    }
    // Shrinks the 64 KiB buffer to the bytes actually received, so a successful read of nothing
    // gives an empty result.
    chunk.truncate(qsizetype(received));
    yDebug3(YD_LOG) << "Read" << chunk << "from the connection." << endl;
    return chunk;
}

bool YDRequestConnection::waitForReadyRead(int msecs)
{
    if (!isValid())
        return false;
    pollfd descriptor = {_socket->descriptor(), POLLIN, 0};
    return ::poll(&descriptor, 1, msecs) > 0;
}

bool YDRequestConnection::isValid() const
{
    return _socket->descriptor() != -1;
}
