/*
 * Connects to the daemon over TCP through a YDTcpClient member, which it hands to the base class
 * for reads and writes. It turns the client's last failure into fixed English texts.
 */
#include "YDTcpRequestConnection.h"

#include "YDLog.h"

#include <cerrno>
#include <unistd.h>

YDTcpRequestConnection::YDTcpRequestConnection(const QByteArray& serverAddress, int port, long timeout)
    : YDRequestConnection(timeout, "Unable to write to server."), _serverAddress(serverAddress), _serverPort(port)
{
    useSocket(&_client);
}

YDTcpRequestConnection::~YDTcpRequestConnection()
{
    disconnect();
}

bool YDTcpRequestConnection::connect()
{
    yDebug3(YD_LOG) << "Connecting (TCP) to" << _serverAddress << "at port" << _serverPort << endl;
    startExchange();
    if (!_client.connect(_serverAddress, _serverPort, nextWait())) {
        keepFailure();
        return false;
    }
    connected();
    return true;
}

void YDTcpRequestConnection::disconnect()
{
    // Skipping an unconnected client lets the destructor call this after a failed connect or one
    // never made.
    if (!_client.isConnected())
        return;
    yDebug3(YD_LOG) << QStringLiteral("Disconnecting connection with server. process %1").arg(qint64(::getpid()))
                    << endl;
    _client.disconnect();
}

QString YDTcpRequestConnection::failureText() const
{
    const int number = _client.getLastErrorNumber();
    const YNP_ERROR error = _client.getLastError();
    if (error == YNP_TIMEOUT || number == ETIMEDOUT)
        return QStringLiteral("Socket operation timed out");
    if (error == YNP_CONNECTION_CLOSED || number == EPIPE || number == ECONNRESET)
        return QStringLiteral("The remote host closed the connection");
    // Only connect failures remain past here; one with error number 0 is reported as an unknown
    // host.
    if (error != YNP_CONNECT_ERROR)
        return _client.getLastErrorString();
    switch (number) {
    case 0:
        return QStringLiteral("Host not found");
    case ECONNREFUSED:
        return QStringLiteral("Connection refused");
    case ENETUNREACH:
    case EHOSTUNREACH:
        return QStringLiteral("Network unreachable");
    default:
        return _client.getLastErrorString();
    }
}
