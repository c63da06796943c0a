#include "YDTcpClient.h"

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

YDTcpClient::YDTcpClient() : YDNamedPipe("")
{
}

YDTcpClient::~YDTcpClient()
{
    disconnect();
}

bool YDTcpClient::connect(const QByteArray& host, int port, long timeout)
{
    disconnect();
    setPipePath(host + ':' + QByteArray::number(port));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int lookup = ::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found);
    if (lookup != 0) {
        setFailure(YNP_CONNECT_ERROR, 0);
        setLastErrorString(::gai_strerror(lookup));
        return false;
    }
    bool connected = false;
    for (addrinfo* address = found; address && !connected; address = address->ai_next)
        connected = connectTo(*address, timeout);
    ::freeaddrinfo(found);
    if (connected && getLastError() == YNP_CONNECT_ERROR) {
        setLastError(YNP_OK);
        setLastErrorString("");
    }
    return connected;
}

// Connects without blocking, so that the time limit holds, then makes the descriptor
// blocking again as the reads and writes expect.
bool YDTcpClient::connectTo(const addrinfo& address, long timeout)
{
    _pipeHandle = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
    if (_pipeHandle == -1) {
        setFailure(YNP_CONNECT_ERROR, errno);
        return false;
    }
    int error = 0;
    if (::connect(_pipeHandle, address.ai_addr, address.ai_addrlen) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            socklen_t length = sizeof error;
            if (!waitOrFail(POLLOUT, timeout))
                error = getLastError() == YNP_TIMEOUT ? ETIMEDOUT : getLastErrorNumber();
            else if (::getsockopt(_pipeHandle, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        }
    }
    if (error == 0 && ::fcntl(_pipeHandle, F_SETFL, ::fcntl(_pipeHandle, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error == 0)
        return true;
    setFailure(YNP_CONNECT_ERROR, error);
    disconnect();
    return false;
}

void YDTcpClient::disconnect()
{
    if (_pipeHandle == -1)
        return;
    ::close(_pipeHandle);
    _pipeHandle = -1;
}
