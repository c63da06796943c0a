/*
 * Implements the length-prefix framing ("<decimal length>:<payload>") over unix stream sockets.
 * writeAll and readFrame loop over partial sends and reads and retry on EINTR. exchange combines
 * connectUnix, writeAll and readFrame for one request per connection and closes the socket whether
 * or not the steps succeed.
 */
#include "FrameIo.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace FrameIo {

std::string frame(const std::string& payload)
{
    // For example, "hello" becomes "5:hello". An empty payload becomes "0:".
    return std::to_string(payload.size()) + ':' + payload;
}

bool writeAll(int fd, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising
        // SIGPIPE.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A send that moved zero bytes counts as a failure, so the loop cannot spin forever.
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

bool readFrame(int fd, std::string* payload)
{
    // One read usually brings the whole frame; the buffer lives across calls so that a
    // loop of exchanges allocates nothing.
    static thread_local std::string received;
    // Cleared on each call, so bytes read past the end of an earlier frame are dropped.
    received.clear();
    size_t length = 0;
    size_t start = std::string::npos;
    char chunk[65536];
    for (;;) {
        if (start == std::string::npos) {
            const size_t colon = received.find(':');
            if (colon != std::string::npos) {
                // A colon at position 0 means no digits. More than ten digits, as in
                // "12345678901:", is refused before conversion.
                if (colon == 0 || colon > 10)
                    return false;
                length = std::stoul(received.substr(0, colon));
                start = colon + 1;
            }
        }
        // This is checked before every read, so a frame already complete in the buffer returns at
        // once. For "5:hel" followed by "lo", the second read completes it.
        if (start != std::string::npos && received.size() - start >= length) {
            payload->assign(received, start, length);
            return true;
        }
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // End of stream before the frame is complete returns false.
        if (n <= 0)
            return false;
        received.append(chunk, size_t(n));
    }
}

int connectUnix(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL copied below.
    if (path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool exchange(const std::string& path, const std::string& framedRequest, std::string* answer)
{
    const int fd = connectUnix(path);
    if (fd < 0)
        return false;
    // The answer is read only after the whole request was sent.
    const bool done = writeAll(fd, framedRequest) && readFrame(fd, answer);
    ::close(fd);
    return done;
}

} // namespace FrameIo
