#include "YDTcpRequestConnection.h"

#include "YDLog.h"

#include <QDeadlineTimer>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <unistd.h>

namespace {

const size_t FIRST_CHUNK_SIZE = 65536;

// The socket layer's texts for the failures it names itself.
const char* const TEXT_REFUSED = "Connection refused";
const char* const TEXT_CLOSED = "The remote host closed the connection";
const char* const TEXT_NOT_FOUND = "Host not found";
const char* const TEXT_TIMEOUT = "Socket operation timed out";
const char* const TEXT_UNREACHABLE = "Network unreachable";

} // namespace

YDTcpRequestConnection::YDTcpRequestConnection(const QByteArray& serverAddress, int port, long timeout)
    : YDRequestConnection(timeout), _serverAddress(serverAddress), _serverPort(port)
{
}

YDTcpRequestConnection::~YDTcpRequestConnection()
{
    disconnect();
}

bool YDTcpRequestConnection::connect()
{
    yDebug3(YD_LOG) << "Connecting (TCP) to" << _serverAddress << "at port" << _serverPort << endl;
    if (_client.connect(_serverAddress, _serverPort, _timeout))
        return true;
    keepFailure();
    return false;
}

void YDTcpRequestConnection::disconnect()
{
    if (_client.isConnected()) {
        yDebug3(YD_LOG) << QStringLiteral("Disconnecting connection with server. process %1").arg(qint64(::getpid()))
                        << endl;
        _client.disconnect();
    }
    setErrorCode(YD_ERROR_NO_ERROR);
    setErrorString(QString());
}

void YDTcpRequestConnection::keepFailure()
{
    const int number = _client.getLastErrorNumber();
    const QString text = _client.getLastErrorString();
    switch (_client.getLastError()) {
    case YNP_TIMEOUT:
        return fail(SOCKET_TIMEOUT, TEXT_TIMEOUT);
    case YNP_CONNECTION_CLOSED:
        return fail(REMOTE_HOST_CLOSED, TEXT_CLOSED);
    case YNP_CONNECT_ERROR:
        break;
    default:
        if (number == EPIPE || number == ECONNRESET)
            return fail(REMOTE_HOST_CLOSED, TEXT_CLOSED);
        return fail(NETWORK_ERROR, text);
    }
    switch (number) {
    case 0:
        return fail(HOST_NOT_FOUND, TEXT_NOT_FOUND);
    case ECONNREFUSED:
        return fail(CONNECTION_REFUSED, TEXT_REFUSED);
    case ETIMEDOUT:
        return fail(SOCKET_TIMEOUT, TEXT_TIMEOUT);
    case ENETUNREACH:
    case EHOSTUNREACH:
        return fail(NETWORK_ERROR, TEXT_UNREACHABLE);
    case EACCES:
    case EPERM:
        return fail(SOCKET_ACCESS, text);
    default:
        return fail(UNKNOWN_SOCKET_ERROR, text);
    }
}

void YDTcpRequestConnection::fail(SocketError error, const QString& text)
{
    setErrorCode(errorCodeFor(error));
    setErrorString(text);
}

qint64 YDTcpRequestConnection::write(const QByteArray& data)
{
    if (!_client.isConnected())
        return -1; // disconnected: there is no socket to write to
    size_t written = 0;
    if (!_client.write(data.constData(), size_t(data.size()), &written, _timeout)) {
        keepFailure();
        yDebugError(YD_LOG) << "Unable to write to server." << errorString() << endl;
        return -1;
    }
    return qint64(written);
}

qint64 YDTcpRequestConnection::read(char* data, qint64 totalDataLength)
{
    if (totalDataLength <= 0)
        return 0;
    if (!_client.isConnected())
        return -1;
    // One limit for the whole read: a peer that keeps the connection open but stays
    // silent must not hold the request thread forever.
    const QDeadlineTimer deadline(_timeout > 0 ? qint64(_timeout) : qint64(-1));
    qint64 stored = 0;
    while (stored < totalDataLength) {
        const qint64 remaining = deadline.remainingTime();
        if (remaining == 0)
            return failRead();
        size_t received = 0;
        const long wait = long(qMin<qint64>(remaining, LONG_MAX));
        if (!_client.read(data + stored, size_t(totalDataLength - stored), &received, wait))
            return failRead();
        stored += qint64(received);
    }
    return totalDataLength;
}

qint64 YDTcpRequestConnection::failRead()
{
    if (_client.getLastError() == YNP_OK) // the deadline passed between two reads
        fail(SOCKET_TIMEOUT, TEXT_TIMEOUT);
    else
        keepFailure();
    yDebugError(YD_LOG) << "Unable to read from server." << errorString() << endl;
    return -1;
}

QByteArray YDTcpRequestConnection::readAll()
{
    if (!_client.isConnected())
        return QByteArray();
    QByteArray chunk(FIRST_CHUNK_SIZE, Qt::Uninitialized);
    size_t received = 0;
    if (!_client.read(chunk.data(), FIRST_CHUNK_SIZE, &received, _timeout)) {
        keepFailure();
        return QByteArray();
    }
    chunk.truncate(qsizetype(received));
    return chunk;
}

bool YDTcpRequestConnection::waitForReadyRead(int msecs)
{
    if (!_client.isConnected())
        return false;
    pollfd descriptor = {_client.descriptor(), POLLIN, 0};
    return ::poll(&descriptor, 1, msecs) > 0;
}

bool YDTcpRequestConnection::isValid() const
{
    return _client.isConnected();
}

YD_ERROR_CODE YDTcpRequestConnection::errorCodeFor(int socketError)
{
    switch (socketError) {
    case SOCKET_TIMEOUT:
        return YD_ERROR_TIMEOUT;
    case NETWORK_ERROR:
        return YD_ERROR_NETWORK_ERR;
    default:
        return YD_ERROR_UNKNOWN;
    }
}
