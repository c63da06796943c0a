#include "YDNamedPipeClient.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

YDNamedPipeClient::YDNamedPipeClient(const char* path)
    : YDNamedPipe(path)
{
}

YDNamedPipeClient::~YDNamedPipeClient()
{
    disconnect();
}

bool YDNamedPipeClient::connect(long /*timeout*/)
{
    disconnect(); // a second connect must not leak the first descriptor

    sockaddr_un address;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    const size_t pathLength = std::strlen(getPipePath());
    // The path and its terminating NUL byte must fit the address; a longer path would
    // either overflow it or, cut short, name another socket.
    if (pathLength >= sizeof(address.sun_path))
        return failConnect(ENAMETOOLONG);
    std::memcpy(address.sun_path, getPipePath(), pathLength + 1);

    _pipeHandle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_pipeHandle == -1)
        return failConnect(errno);
    if (::connect(_pipeHandle, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return failConnect(errno);
    // A connect failure describes no open connection: once connected, forget it. Read and
    // write failures stay until replaced.
    if (getLastError() == YNP_CONNECT_ERROR) {
        setLastError(YNP_OK);
        setLastErrorString("");
    }
    return true;
}

// The reason is kept, so that the caller can tell the user why the daemon is unreachable.
bool YDNamedPipeClient::failConnect(int errorNumber)
{
    errno = errorNumber;
    std::perror("ERROR");
    setFailure(YNP_CONNECT_ERROR, errorNumber);
    disconnect();
    return false;
}

void YDNamedPipeClient::disconnect()
{
    if (_pipeHandle == -1)
        return;
    ::close(_pipeHandle);
    _pipeHandle = -1;
}
