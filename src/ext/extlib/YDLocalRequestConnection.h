#ifndef YDLOCALREQUESTCONNECTION_H
#define YDLOCALREQUESTCONNECTION_H

#include "YDRequestConnection.h"

class YDNamedPipeClient;

// A request connection over the daemon's unix-domain socket. The socket object lives as
// long as the connection; connect() and disconnect() open and close its descriptor.
class YDLocalRequestConnection : public YDRequestConnection
{
public:
    YDLocalRequestConnection(const QByteArray& path, long timeout);
    ~YDLocalRequestConnection() override;

    bool connect() override;
    void disconnect() override;
    // One send, waiting at most a second for the socket to take data; never retried, so
    // the count can be smaller than the data.
    qint64 write(const QByteArray& data) override;
    // Each pass waits at most a second for the next bytes.
    qint64 read(char* data, qint64 totalDataLength) override;
    QByteArray readAll() override;
    bool waitForReadyRead(int msecs) override;
    // After a failed connect(): "Unable to connect to Deployment Daemon at <path>. <reason>".
    QString errorString() const override;
    int errorCode() const override;
    bool isValid() const override;
    YD_ERROR_CODE transportErrorCode() const override;
    // A time-out of the local socket is a time-out for the script too; a failed read or
    // write is a network error.
    static YD_ERROR_CODE errorCodeFor(int socketError);

private:
    YDNamedPipeClient* _connectionHandle;
    QByteArray _path;
};

#endif
