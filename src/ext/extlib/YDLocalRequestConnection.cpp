/*
 * Connects to the daemon over a unix-domain socket held in a YDNamedPipeClient that this
 * connection creates, owns and hands to the base class for all reads and writes. A failed connect
 * keeps the socket's failure and wraps its text in a sentence naming the path.
 */
#include "YDLocalRequestConnection.h"

#include "YDLog.h"
#include "YDNamedPipeClient.h"

YDLocalRequestConnection::YDLocalRequestConnection(const QByteArray& path, long timeout)
    : YDRequestConnection(timeout, "Unable to write to server:"),
      _connectionHandle(new YDNamedPipeClient(path.constData())), _path(path)
{
    useSocket(_connectionHandle);
}

YDLocalRequestConnection::~YDLocalRequestConnection()
{
    // Closes the descriptor while the socket object it belongs to still exists.
    disconnect();
    delete _connectionHandle;
}

bool YDLocalRequestConnection::connect()
{
    startExchange();
    if (_connectionHandle->connect(nextWait())) {
        connected();
        yDebug3(YD_LOG) << "Connected to Deployment Daemon at" << _path << endl;
        return true;
    }
    // keepFailure() must run first: it puts the socket's own text into errorString(), which the
    // sentence below embeds as its reason.
    keepFailure();
    setErrorString(QStringLiteral("Unable to connect to Deployment Daemon at %1. %2")
                       .arg(QString::fromLocal8Bit(_path), errorString()));
    // The log writes texts as Latin-1: the path goes in as the bytes it is.
    yDebugError(YD_LOG) << errorString().toLocal8Bit() << endl;
    return false;
}

void YDLocalRequestConnection::disconnect()
{
    yDebug2(YD_LOG) << "Disconnecting connection from server" << endl;
    _connectionHandle->disconnect();
}

QString YDLocalRequestConnection::failureText() const
{
    return _connectionHandle->getLastErrorString();
}
