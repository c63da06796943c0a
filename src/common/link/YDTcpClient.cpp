/*
 * Resolves a host and port to stream addresses and connects to the first one that accepts, with
 * one deadline shared by all attempts. Reads, writes and closing come from YDNamedPipe.
 */
#include "YDTcpClient.h"

#include <QDeadlineTimer>
#include <netdb.h>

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
    // The pipe path becomes host:port (for example daemon.local:8080), so getPipePath names the
    // TCP peer.
    setPipePath(host + ':' + QByteArray::number(port));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int lookup = ::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found);
    if (lookup != 0) {
        // A resolver failure has no errno: the number stays 0, and gai_strerror's text replaces
        // the description.
        setFailure(YNP_CONNECT_ERROR, 0);
        setLastErrorString(::gai_strerror(lookup));
        return false;
    }
    // One limit for all the host's addresses together.
    const QDeadlineTimer deadline = timeout > 0 ? QDeadlineTimer(qint64(timeout))
                                                : QDeadlineTimer(QDeadlineTimer::Forever);
    bool connected = false;
    // Each failed attempt overwrites the recorded error, so after all addresses fail the record
    // describes the last one tried.
    for (addrinfo* address = found; address && !connected; address = address->ai_next)
        connected = connectSocket(address->ai_addr, address->ai_addrlen, millisecondsLeft(deadline));
    ::freeaddrinfo(found);
    return connected;
}

void YDTcpClient::disconnect()
{
    closeSocket();
}
