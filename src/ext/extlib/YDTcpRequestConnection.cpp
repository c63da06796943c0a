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
    if (!_client.isConnected() && _error == UNKNOWN_SOCKET_ERROR && _errorText.isEmpty())
        return;
    if (_client.isConnected())
        yDebug3(YD_LOG) << QStringLiteral("Disconnecting connection with server. process %1").arg(qint64(::getpid()))
                        << endl;
    _client.disconnect();
    _error = UNKNOWN_SOCKET_ERROR;
    _errorText.clear();
}

void YDTcpRequestConnection::keepFailure()
{
    const int number = _client.getLastErrorNumber();
    _errorText = _client.getLastErrorString();
    switch (_client.getLastError()) {
    case YNP_TIMEOUT:
        _error = SOCKET_TIMEOUT;
        _errorText = TEXT_TIMEOUT;
        return;
    case YNP_CONNECTION_CLOSED:
        _error = REMOTE_HOST_CLOSED;
        _errorText = TEXT_CLOSED;
        return;
    case YNP_CONNECT_ERROR:
        break;
    default:
        if (number == EPIPE || number == ECONNRESET) {
            _error = REMOTE_HOST_CLOSED;
            _errorText = TEXT_CLOSED;
        } else {
            _error = NETWORK_ERROR;
        }
        return;
    }
    switch (number) {
    case 0:
        _error = HOST_NOT_FOUND;
        _errorText = TEXT_NOT_FOUND;
        break;
    case ECONNREFUSED:
        _error = CONNECTION_REFUSED;
        _errorText = TEXT_REFUSED;
        break;
    case ETIMEDOUT:
        _error = SOCKET_TIMEOUT;
        _errorText = TEXT_TIMEOUT;
        break;
    case ENETUNREACH:
    case EHOSTUNREACH:
        _error = NETWORK_ERROR;
        _errorText = TEXT_UNREACHABLE;
        break;
    case EACCES:
    case EPERM:
        _error = SOCKET_ACCESS;
        break;
    default:
        _error = UNKNOWN_SOCKET_ERROR;
    }
}

qint64 YDTcpRequestConnection::write(const QByteArray& data)
{
    if (!_client.isConnected())
        return -1; // disconnected: there is no socket to write to
    size_t written = 0;
    if (!_client.write(data.constData(), size_t(data.size()), &written, _timeout)) {
        keepFailure();
        yDebugError(YD_LOG) << "Unable to write to server." << _errorText << endl;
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
    keepFailure();
    if (_client.getLastError() == YNP_OK) { // the deadline passed between two reads
        _error = SOCKET_TIMEOUT;
        _errorText = TEXT_TIMEOUT;
    }
    yDebugError(YD_LOG) << "Unable to read from server." << _errorText << endl;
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

QString YDTcpRequestConnection::errorString() const
{
    return _errorText;
}

int YDTcpRequestConnection::errorCode() const
{
    return _error;
}

bool YDTcpRequestConnection::isValid() const
{
    return _client.isConnected();
}

YD_ERROR_CODE YDTcpRequestConnection::transportErrorCode() const
{
    return errorCodeFor(errorCode());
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
