#include "YDLocalRequestConnection.h"

#include "YDLog.h"
#include "YDNamedPipeClient.h"

namespace {

const long SOCKET_WAIT_MS = 1000;
const size_t FIRST_CHUNK_SIZE = 3000;

} // namespace

YDLocalRequestConnection::YDLocalRequestConnection(const QByteArray& path, long timeout)
    : YDRequestConnection(timeout), _connectionHandle(new YDNamedPipeClient(path.constData())), _path(path)
{
}

YDLocalRequestConnection::~YDLocalRequestConnection()
{
    disconnect();
    delete _connectionHandle;
}

bool YDLocalRequestConnection::connect()
{
    if (_connectionHandle->connect(_timeout)) {
        yDebug3(YD_LOG) << "Connected to Deployment Daemon at" << _path << endl;
        return true;
    }
    setErrorCode(YD_ERROR_NETWORK_ERR);
    setErrorString(QStringLiteral("Unable to connect to Deployment Daemon at %1. %2")
                       .arg(QString::fromLatin1(_path), _connectionHandle->getLastErrorString()));
    yDebugError(YD_LOG) << YDObject::errorString() << endl;
    return false;
}

void YDLocalRequestConnection::disconnect()
{
    yDebug2(YD_LOG) << "Disconnecting connection from server" << endl;
    _connectionHandle->disconnect();
}

qint64 YDLocalRequestConnection::write(const QByteArray& data)
{
    size_t written = 0;
    if (!_connectionHandle->write(data.constData(), size_t(data.size()), &written, SOCKET_WAIT_MS)) {
        yDebugError(YD_LOG) << "Unable to write to server:" << _connectionHandle->getLastErrorString() << endl;
        return -1;
    }
    yDebug3(YD_LOG) << "Written" << data << "over the connection." << endl;
    return qint64(written);
}

qint64 YDLocalRequestConnection::read(char* data, qint64 totalDataLength)
{
    if (totalDataLength <= 0)
        return 0;
    qint64 stored = 0;
    while (stored < totalDataLength) {
        size_t received = 0;
        if (!_connectionHandle->read(data + stored, size_t(totalDataLength - stored), &received,
                                     SOCKET_WAIT_MS)) {
            yDebugError(YD_LOG) << "Unable to read from server." << _connectionHandle->getLastErrorString()
                                << endl;
            return -1;
        }
        stored += qint64(received);
    }
    return totalDataLength;
}

QByteArray YDLocalRequestConnection::readAll()
{
    QByteArray chunk(FIRST_CHUNK_SIZE, Qt::Uninitialized);
    size_t received = 0;
    if (!_connectionHandle->read(chunk.data(), FIRST_CHUNK_SIZE, &received, _timeout) || received == 0)
        return QByteArray();
    chunk.truncate(qsizetype(received));
    yDebug3(YD_LOG) << "Read" << chunk << "from the connection." << endl;
    return chunk;
}

bool YDLocalRequestConnection::waitForReadyRead(int /*msecs*/)
{
    return true;
}

QString YDLocalRequestConnection::errorString() const
{
    // A failed connect is the transport's last failure until a read or write fails: give
    // the whole sentence, so that "daemon not running" never becomes an empty message.
    if (_connectionHandle->getLastError() == YNP_CONNECT_ERROR)
        return YDObject::errorString();
    return _connectionHandle->getLastErrorString();
}

int YDLocalRequestConnection::errorCode() const
{
    return int(_connectionHandle->getLastError());
}

bool YDLocalRequestConnection::isValid() const
{
    return _connectionHandle->isConnected();
}

YD_ERROR_CODE YDLocalRequestConnection::transportErrorCode() const
{
    return errorCodeFor(_connectionHandle->getLastError());
}

YD_ERROR_CODE YDLocalRequestConnection::errorCodeFor(int socketError)
{
    switch (socketError) {
    case YNP_TIMEOUT:
        return YD_ERROR_TIMEOUT;
    case YNP_READ_ERROR:
    case YNP_WRITE_ERROR:
        return YD_ERROR_NETWORK_ERR;
    default:
        return YD_ERROR_UNKNOWN;
    }
}
