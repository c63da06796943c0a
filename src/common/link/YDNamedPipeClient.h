#ifndef YDNAMEDPIPECLIENT_H
#define YDNAMEDPIPECLIENT_H

#include "YDNamedPipe.h"

// The client end of the daemon's unix-domain socket: connects to the socket path and
// closes the descriptor again.
class YDNamedPipeClient : public YDNamedPipe
{
public:
    explicit YDNamedPipeClient(const char* path);
    ~YDNamedPipeClient() override;

    void disconnect() override;
    // The time-out is not used: connecting to a local socket does not wait for the peer.
    // A failure is recorded as YNP_CONNECT_ERROR with the system's reason, and forgotten by
    // the next successful connect.
    virtual bool connect(long timeout);
    virtual bool isConnected() const { return _pipeHandle != -1; }

private:
    bool failConnect(int errorNumber);
};

#endif
