#ifndef YDTCPREQUESTCONNECTION_H
#define YDTCPREQUESTCONNECTION_H

#include "YDRequestConnection.h"
#include "YDTcpClient.h"

// A request connection over TCP. Its failures read as a socket library words them
// ("Connection refused", "Socket operation timed out", "The remote host closed the
// connection", ...), the system's own text where that names none.
class YDTcpRequestConnection : public YDRequestConnection
{
public:
    YDTcpRequestConnection(const QByteArray& serverAddress, int port, long timeout);
    ~YDTcpRequestConnection() override;

    bool connect() override;
    void disconnect() override;

protected:
    QString failureText() const override;

private:
    YDTcpClient _client;
    QByteArray _serverAddress;
    int _serverPort;
};

#endif
