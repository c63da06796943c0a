#ifndef YDTCPREQUESTCONNECTION_H
#define YDTCPREQUESTCONNECTION_H

#include "YDRequestConnection.h"

class QTcpSocket;

// A request connection over TCP. Between disconnect() and the next connect() it holds no
// socket at all.
class YDTcpRequestConnection : public YDRequestConnection
{
public:
    YDTcpRequestConnection(const QByteArray& serverAddress, int port, long timeout);
    ~YDTcpRequestConnection() override;

    bool connect() override;
    void disconnect() override;
    qint64 write(const QByteArray& data) override;
    // Gives up with the socket's time-out error once _timeout ms have passed in total.
    qint64 read(char* data, qint64 totalDataLength) override;
    QByteArray readAll() override;
    bool waitForReadyRead(int msecs) override;
    QString errorString() const override;
    int errorCode() const override;
    bool isValid() const override;
    YD_ERROR_CODE transportErrorCode() const override;
    // socketError in QAbstractSocket's numbering.
    static YD_ERROR_CODE errorCodeFor(int socketError);

private:
    // _timeout for the socket's waits; 0 or less waits without limit.
    int waitLimit() const;
    qint64 failRead();

    QTcpSocket* _connectionHandle;
    QByteArray _serverAddress;
    int _serverPort;
};

#endif
