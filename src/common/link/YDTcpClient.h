#ifndef YDTCPCLIENT_H
#define YDTCPCLIENT_H

#include "YDNamedPipe.h"

// The client end of a TCP connection to the daemon, with the same descriptor handling as
// the local socket (time-limited reads and writes, MSG_NOSIGNAL, close-on-exec). The host
// is a name or a numeric IPv4 or IPv6 address (with a scope such as "fe80::1%lo").
class YDTcpClient : public YDNamedPipe
{
public:
    YDTcpClient();
    ~YDTcpClient() override;

    // Tries each address of the host in turn until one accepts, all within timeout ms (0
    // or less: the system's own limit). A failure is recorded as YNP_CONNECT_ERROR with the
    // system's error number (ETIMEDOUT for the time limit); a host that cannot be resolved
    // has error number 0 and the resolver's text.
    bool connect(const QByteArray& host, int port, long timeout);
    void disconnect() override;
    bool isConnected() const { return _pipeHandle != -1; }
};

#endif
