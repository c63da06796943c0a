// A deliberately minimal daemon stand-in: it answers every framed request on a unix
// socket with the same payload, read from a file, one connection at a time. It does as
// little as a server can, so that a benchmark against it shows the client's cost.
//
//   bench-fixed-answer-server SOCKET_PATH ANSWER_FILE
//
// Prints "listening unix:SOCKET_PATH" once ready; SIGTERM removes the socket and ends it.
#include "FrameIo.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char* socketPath = nullptr;

void stop(int)
{
    ::unlink(socketPath);
    ::_exit(0);
}

int listenUnix(const char* path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof address.sun_path)
        return -1;
    std::strcpy(address.sun_path, path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(fd, 128) != 0)
        return -1;
    return fd;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOCKET_PATH ANSWER_FILE\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[2], std::ios::binary);
    const std::string answer((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file || answer.empty()) {
        std::fprintf(stderr, "cannot read an answer from %s\n", argv[2]);
        return 1;
    }
    const std::string framedAnswer = FrameIo::frame(answer);

    socketPath = argv[1];
    std::signal(SIGTERM, stop);
    std::signal(SIGINT, stop);
    const int listener = listenUnix(socketPath);
    if (listener < 0) {
        std::perror("listen");
        return 1;
    }
    std::printf("listening unix:%s\n", socketPath);
    std::fflush(stdout);

    std::string request;
    for (;;) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        if (FrameIo::readFrame(client, &request))
            FrameIo::writeAll(client, framedAnswer);
        ::close(client);
    }
}
