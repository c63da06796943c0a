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
        keepTransportError();
        yDebug3(YD_LOG) << "Connected to Deployment Daemon at" << _path << endl;
        return true;
    }
    setErrorCode(YD_ERROR_NETWORK_ERR);
    setErrorString(QStringLiteral("Unable to connect to Deployment Daemon at %1. %2")
                       .arg(QString::fromLocal8Bit(_path), _connectionHandle->getLastErrorString()));
    // The log writes texts as Latin-1: the path goes in as the bytes it is.
    yDebugError(YD_LOG) << errorString().toLocal8Bit() << endl;
    return false;
}

void YDLocalRequestConnection::keepTransportError()
{
    const YNP_ERROR error = _connectionHandle->getLastError();
    if (error == YNP_CONNECT_ERROR)
        return; // still the failed connect(): its sentence stays
    setErrorCode(error == YNP_OK ? YD_ERROR_NO_ERROR : errorCodeFor(error));
    setErrorString(_connectionHandle->getLastErrorString());
}

void YDLocalRequestConnection::disconnect()
{
    yDebug2(YD_LOG) << "Disconnecting connection from server" << endl;
    _connectionHandle->disconnect();
}

qint64 YDLocalRequestConnection::write(const QByteArray& data)
{
    size_t written = 0;
    const bool sent = _connectionHandle->write(data.constData(), size_t(data.size()), &written, SOCKET_WAIT_MS);
    keepTransportError();
    if (!sent) {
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
        const bool arrived = _connectionHandle->read(data + stored, size_t(totalDataLength - stored), &received,
                                                     SOCKET_WAIT_MS);
        keepTransportError();
        if (!arrived) {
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
    const bool arrived = _connectionHandle->read(chunk.data(), FIRST_CHUNK_SIZE, &received, _timeout);
    keepTransportError();
    if (!arrived || received == 0)
        return QByteArray();
    chunk.truncate(qsizetype(received));
    yDebug3(YD_LOG) << "Read" << chunk << "from the connection." << endl;
    return chunk;
}

bool YDLocalRequestConnection::waitForReadyRead(int /*msecs*/)
{
    return true;
}

bool YDLocalRequestConnection::isValid() const
{
    return _connectionHandle->isConnected();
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
