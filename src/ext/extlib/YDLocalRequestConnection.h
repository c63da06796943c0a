#ifndef YDLOCALREQUESTCONNECTION_H
#define YDLOCALREQUESTCONNECTION_H

#include "YDRequestConnection.h"

class YDNamedPipeClient;

// A request connection over the daemon's unix-domain socket. The socket object lives as
// long as the connection; connect() and disconnect() open and close its descriptor.
// After a failed connect() the error text is the whole sentence "Unable to connect to
// Deployment Daemon at <path>. <reason>", so that "daemon not running" never becomes an
// empty message. Other failures read as the system describes them.
class YDLocalRequestConnection : public YDRequestConnection
{
public:
    YDLocalRequestConnection(const QByteArray& path, long timeout);
    ~YDLocalRequestConnection() override;

    bool connect() override;
    void disconnect() override;

protected:
    QString failureText() const override;

private:
    YDNamedPipeClient* _connectionHandle;
    QByteArray _path;
};

#endif
