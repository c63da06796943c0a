#ifndef YDLOCALREQUESTCONNECTION_H
#define YDLOCALREQUESTCONNECTION_H

#include "YDRequestConnection.h"

class YDNamedPipeClient;

// A request connection over the daemon's unix-domain socket. The socket object lives as
// long as the connection; connect() and disconnect() open and close its descriptor.
// After a failed connect() the error is YD_ERROR_NETWORK_ERR with the whole sentence
// "Unable to connect to Deployment Daemon at <path>. <reason>", so that "daemon not
// running" never becomes an empty message.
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
    bool isValid() const override;
    // A time-out of the local socket is a time-out for the script too; a failed read or
    // write is a network error.
    static YD_ERROR_CODE errorCodeFor(int socketError);

private:
    // Takes the local socket's last failure, which outlives disconnect() and a later
    // successful connect(); only a failed connect() is forgotten by the next success.
    void keepTransportError();

    YDNamedPipeClient* _connectionHandle;
    QByteArray _path;
};

#endif
