#ifndef YDTCPREQUESTCONNECTION_H
#define YDTCPREQUESTCONNECTION_H

#include "YDRequestConnection.h"
#include "YDTcpClient.h"

// A request connection over TCP. Between disconnect() and the next connect() it holds no
// socket: isValid() is false, errorCode() YD_ERROR_NO_ERROR and errorString() empty.
class YDTcpRequestConnection : public YDRequestConnection
{
public:
    // The failures of a TCP connection in the numbering of Qt's socket errors, which
    // errorCodeFor() turns into the codes scripts receive; the texts are that socket
    // layer's too.
    enum SocketError {
        UNKNOWN_SOCKET_ERROR = -1,
        CONNECTION_REFUSED = 0,
        REMOTE_HOST_CLOSED = 1,
        HOST_NOT_FOUND = 2,
        SOCKET_ACCESS = 3,
        SOCKET_TIMEOUT = 5,
        NETWORK_ERROR = 7,
    };

    YDTcpRequestConnection(const QByteArray& serverAddress, int port, long timeout);
    ~YDTcpRequestConnection() override;

    bool connect() override;
    void disconnect() override;
    qint64 write(const QByteArray& data) override;
    // Gives up with SOCKET_TIMEOUT once _timeout ms have passed in total.
    qint64 read(char* data, qint64 totalDataLength) override;
    QByteArray readAll() override;
    bool waitForReadyRead(int msecs) override;
    bool isValid() const override;
    // socketError a SocketError.
    static YD_ERROR_CODE errorCodeFor(int socketError);

private:
    // Takes the client's last failure as the error of this connection.
    void keepFailure();
    void fail(SocketError error, const QString& text);
    qint64 failRead();

    YDTcpClient _client;
    QByteArray _serverAddress;
    int _serverPort;
};

#endif
