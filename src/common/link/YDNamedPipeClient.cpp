#include "YDNamedPipeClient.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/un.h>

YDNamedPipeClient::YDNamedPipeClient(const char* path)
    : YDNamedPipe(path)
{
}

YDNamedPipeClient::~YDNamedPipeClient()
{
    disconnect();
}

bool YDNamedPipeClient::connect(long timeout)
{
    disconnect(); // a second connect must not leak the first descriptor

    sockaddr_un address;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    const size_t pathLength = std::strlen(getPipePath());
    // The path and its terminating NUL byte must fit the address; a longer path would
    // either overflow it or, cut short, name another socket.
    if (pathLength >= sizeof(address.sun_path)) {
        setFailure(YNP_CONNECT_ERROR, ENAMETOOLONG);
        return reportConnectFailure();
    }
    std::memcpy(address.sun_path, getPipePath(), pathLength + 1);
    if (!connectSocket(reinterpret_cast<sockaddr*>(&address), sizeof(address), timeout))
        return reportConnectFailure();
    return true;
}

// The reason is kept, so that the caller can tell the user why the daemon is unreachable.
bool YDNamedPipeClient::reportConnectFailure()
{
    errno = getLastErrorNumber();
    std::perror("ERROR");
    return false;
}

void YDNamedPipeClient::disconnect()
{
    closeSocket();
}
