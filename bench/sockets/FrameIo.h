#ifndef FRAMEIO_H
#define FRAMEIO_H

#include <string>

// Plain POSIX helpers for the benchmark programs: the daemon's framing is the payload's
// decimal byte length, ':' and the payload, in both directions.
namespace FrameIo {

// The framed form of a payload.
std::string frame(const std::string& payload);

// Writes all of data; false on failure.
bool writeAll(int fd, const std::string& data);

// Reads one whole frame into *payload; false on failure or a malformed prefix.
bool readFrame(int fd, std::string* payload);

// A connected unix-domain stream socket, or -1.
int connectUnix(const std::string& path);

// One exchange over a fresh connection: connect, send the framed request, read the framed
// answer into *answer, close; false when any step fails.
bool exchange(const std::string& path, const std::string& framedRequest, std::string* answer);

} // namespace FrameIo

#endif
