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
    // Waits at most timeout ms (0 or less: without limit) for room in the daemon's queue.
    // A failure is recorded as YNP_CONNECT_ERROR with the system's reason, printed to the
    // standard error stream, and forgotten by the next successful connect.
    virtual bool connect(long timeout);
    virtual bool isConnected() const { return _pipeHandle != -1; }

private:
    bool reportConnectFailure();
};

#endif
