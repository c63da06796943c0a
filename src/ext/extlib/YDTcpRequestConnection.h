#ifndef YDTCPREQUESTCONNECTION_H
#define YDTCPREQUESTCONNECTION_H

#include "YDRequestConnection.h"
#include "YDTcpClient.h"

// A request connection over TCP. Between disconnect() and the next connect() it holds no
// socket: isValid() is false, errorCode() -1 and errorString() empty.
class YDTcpRequestConnection : public YDRequestConnection
{
public:
    // The failures of a TCP connection, numbered as scripts have always seen them (the
    // numbering of Qt's socket errors); the texts are those of that socket layer too.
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
    QString errorString() const override;
    int errorCode() const override;
    bool isValid() const override;
    YD_ERROR_CODE transportErrorCode() const override;
    // socketError a SocketError.
    static YD_ERROR_CODE errorCodeFor(int socketError);

private:
    // Takes the client's last failure as a SocketError and its text.
    void keepFailure();
    qint64 failRead();

    YDTcpClient _client;
    QByteArray _serverAddress;
    int _serverPort;
    SocketError _error = UNKNOWN_SOCKET_ERROR;
    QString _errorText;
};

#endif
