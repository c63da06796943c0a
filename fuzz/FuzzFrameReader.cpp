// The daemon's reading of a framed request ("<length>:<payload>") from a client, fed
// through a socket pair in pieces whose sizes the input chooses. A request it reads,
// framed again by the writer both sides share, reads back as the same payload.
#include "FuzzSupport.h"
#include "YDClientConnection.h"
#include "YDWireContract.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The payload the daemon reads from bytes sent in one piece by a client that then waits.
QByteArray readBack(const QByteArray& bytes)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        abort();
    if (::write(fds[1], bytes.constData(), size_t(bytes.size())) != ssize_t(bytes.size()))
        abort();
    YDClientConnection connection(fds[0]);
    if (connection.readRequest() != YDClientConnection::REQUEST)
        abort();
    ::close(fds[1]);
    return connection.payload();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        abort();
    YDClientConnection connection(fds[0]);
    // The first byte sets the piece size, so that frames split anywhere are tried.
    const size_t piece = size_t(data[0] % 16) + 1;
    const uint8_t* next = data + 1;
    size_t left = size - 1;
    YDClientConnection::Outcome outcome = YDClientConnection::INCOMPLETE;
    while (outcome == YDClientConnection::INCOMPLETE) {
        if (left == 0) {
            ::close(fds[1]);
            fds[1] = -1;
        } else {
            const size_t count = left < piece ? left : piece;
            if (::write(fds[1], next, count) != ssize_t(count))
                abort();
            next += count;
            left -= count;
        }
        outcome = connection.readRequest();
        if (outcome == YDClientConnection::INCOMPLETE && fds[1] < 0)
            outcome = connection.readRequest();
        if (outcome == YDClientConnection::INCOMPLETE && fds[1] < 0)
            abort(); // the client is gone, yet the connection still waits
    }
    if (outcome == YDClientConnection::REQUEST && connection.payload().size() > YDClientConnection::MAX_REQUEST_SIZE)
        abort();
    if (outcome == YDClientConnection::REQUEST
        && readBack(YDWireContract::frame(connection.payload())) != connection.payload())
        abort();
    if (fds[1] >= 0)
        ::close(fds[1]);
    return 0;
}
