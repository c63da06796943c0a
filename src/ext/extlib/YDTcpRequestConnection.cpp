#include "YDTcpRequestConnection.h"

#include "YDLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <climits>

YDTcpRequestConnection::YDTcpRequestConnection(const QByteArray& serverAddress, int port, long timeout)
    : YDRequestConnection(timeout), _connectionHandle(new QTcpSocket), _serverAddress(serverAddress),
      _serverPort(port)
{
}

YDTcpRequestConnection::~YDTcpRequestConnection()
{
    disconnect();
}

int YDTcpRequestConnection::waitLimit() const
{
    return _timeout > 0 ? int(qMin<long>(_timeout, INT_MAX)) : -1;
}

bool YDTcpRequestConnection::connect()
{
    yDebug3(YD_LOG) << "Connecting (TCP) to" << _serverAddress << "at port" << _serverPort << endl;
    if (!_connectionHandle)
        _connectionHandle = new QTcpSocket;
    else if (_connectionHandle->state() != QAbstractSocket::UnconnectedState)
        _connectionHandle->abort();
    _connectionHandle->connectToHost(QString::fromLatin1(_serverAddress.constData()), quint16(_serverPort),
                                     QIODevice::ReadWrite);
    return _connectionHandle->waitForConnected(waitLimit());
}

void YDTcpRequestConnection::disconnect()
{
    if (!_connectionHandle)
        return;
    yDebug3(YD_LOG) << QStringLiteral("Disconnecting connection with server. process %1")
                           .arg(QCoreApplication::applicationPid())
                    << endl;
    QObject::disconnect(_connectionHandle, nullptr, nullptr, nullptr);
    delete _connectionHandle;
    _connectionHandle = nullptr;
}

qint64 YDTcpRequestConnection::write(const QByteArray& data)
{
    if (!_connectionHandle)
        return -1; // disconnected: there is no socket to write to
    const qint64 written = _connectionHandle->write(data);
    if (written == -1) {
        yDebugError(YD_LOG) << "Unable to write to server." << _connectionHandle->errorString() << endl;
        return -1;
    }
    _connectionHandle->flush();
    return written;
}

qint64 YDTcpRequestConnection::read(char* data, qint64 totalDataLength)
{
    if (totalDataLength <= 0)
        return 0;
    if (!_connectionHandle)
        return -1;
    // One limit for the whole read: a peer that keeps the connection open but stays
    // silent must not hold the request thread forever.
    const QDeadlineTimer deadline(_timeout > 0 ? qint64(_timeout) : qint64(-1));
    qint64 stored = 0;
    while (stored < totalDataLength) {
        if (_connectionHandle->bytesAvailable() == 0
            && !_connectionHandle->waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), INT_MAX)))) {
            return failRead();
        }
        const qint64 received = _connectionHandle->read(data + stored, totalDataLength - stored);
        if (received == -1)
            return failRead();
        stored += received;
    }
    return totalDataLength;
}

qint64 YDTcpRequestConnection::failRead()
{
    yDebugError(YD_LOG) << "Unable to read from server." << _connectionHandle->errorString() << endl;
    return -1;
}

QByteArray YDTcpRequestConnection::readAll()
{
    if (!_connectionHandle)
        return QByteArray();
    _connectionHandle->waitForReadyRead(waitLimit());
    return _connectionHandle->readAll();
}

bool YDTcpRequestConnection::waitForReadyRead(int msecs)
{
    return _connectionHandle && _connectionHandle->waitForReadyRead(msecs);
}

QString YDTcpRequestConnection::errorString() const
{
    return _connectionHandle ? _connectionHandle->errorString() : QString();
}

int YDTcpRequestConnection::errorCode() const
{
    return _connectionHandle ? int(_connectionHandle->error()) : -1;
}

bool YDTcpRequestConnection::isValid() const
{
    return _connectionHandle && _connectionHandle->isValid();
}

YD_ERROR_CODE YDTcpRequestConnection::transportErrorCode() const
{
    return errorCodeFor(errorCode());
}

YD_ERROR_CODE YDTcpRequestConnection::errorCodeFor(int socketError)
{
    switch (socketError) {
    case QAbstractSocket::SocketTimeoutError:
        return YD_ERROR_TIMEOUT;
    case QAbstractSocket::NetworkError:
        return YD_ERROR_NETWORK_ERR;
    default:
        return YD_ERROR_UNKNOWN;
    }
}
