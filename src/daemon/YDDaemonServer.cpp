#include "YDDaemonServer.h"

#include "YDClientConnection.h"
#include "YDDaemonCommands.h"
#include "YDListeningSocket.h"
#include "YDLog.h"
#include "YException.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

int YDDaemonServer::_stopPipe[2] = {-1, -1};

namespace {

void onStopSignal(int)
{
    YDDaemonServer::stop();
}

} // namespace

YDDaemonServer::YDDaemonServer(YDDaemonCommands& commands, std::chrono::milliseconds requestTimeLimit)
    : _commands(commands), _requestTimeLimit(requestTimeLimit), _connections(0)
{
    if (_stopPipe[0] < 0 && ::pipe2(_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw YException(QString("Unable to create a pipe. %1").arg(QString::fromLocal8Bit(strerror(errno))));
    // Before the socket exists, so that a signal never ends the process with its socket
    // file left behind.
    installSignalHandlers();
}

YDDaemonServer::~YDDaemonServer() = default;

void YDDaemonServer::stop()
{
    const char byte = 's';
    // Async-signal-safe; a full pipe already says "stop".
    [[maybe_unused]] const ssize_t written = ::write(_stopPipe[1], &byte, 1);
}

void YDDaemonServer::installSignalHandlers()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A client that goes away while it is answered must not end the daemon.
    signal(SIGPIPE, SIG_IGN);
}

void YDDaemonServer::serve(YDListeningSocket& socket)
{
    while (waitForClient(socket.descriptor()))
        acceptClient(socket.descriptor());
    yDebugNotice(YD_LOG) << "Stopping: no new connections are accepted" << endl;
    socket.close();
    waitUntilIdle();
}

bool YDDaemonServer::waitForClient(int listeningFd)
{
    for (;;) {
        pollfd fds[2] = {{listeningFd, POLLIN, 0}, {_stopPipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            yDebugError(YD_LOG) << "Waiting for clients failed:" << strerror(errno) << endl;
            return false;
        }
        if (fds[1].revents)
            return false;
        if (fds[0].revents)
            return true;
    }
}

void YDDaemonServer::acceptClient(int listeningFd)
{
    const int fd = ::accept4(listeningFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        // Gone before it was accepted, or out of descriptors for a moment: keep serving.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) {
            yDebugError(YD_LOG) << "Accepting a client failed:" << strerror(errno) << endl;
            ::usleep(100 * 1000);
        }
        return;
    }
    if (!takeSlot()) {
        refuseBusy(fd);
        return;
    }
    try {
        std::thread(&YDDaemonServer::serveClient, this, fd).detach();
    } catch (const std::system_error& e) {
        yDebugError(YD_LOG) << "Unable to start a thread for a client:" << e.what() << endl;
        ::close(fd);
        const std::lock_guard<std::mutex> lock(_mutex);
        --_connections;
    }
}

void YDDaemonServer::serveClient(int fd)
{
    {
        YDClientConnection connection(fd, _stopPipe[0], _requestTimeLimit);
        QByteArray request;
        switch (connection.readRequest(&request)) {
        case YDClientConnection::REQUEST: {
            const QByteArray answer = _commands.answer(request);
            if (!answer.isNull() && !connection.sendAnswer(answer))
                yDebugWarning(YD_LOG) << "The client left before it had the answer" << endl;
            break;
        }
        case YDClientConnection::BAD_FRAME:
            yDebugWarning(YD_LOG) << "Bad request frame:" << connection.problem() << endl;
            connection.sendAnswer(YDDaemonCommands::errorAnswer(YD_ERROR_INVALID_PARAMETER, connection.problem()));
            break;
        case YDClientConnection::CLOSED:
            yDebug1(YD_LOG) << "The client closed the connection before its request was complete" << endl;
            break;
        case YDClientConnection::TIMED_OUT:
            yDebugWarning(YD_LOG) << "No complete request within" << qint64(_requestTimeLimit.count()) << "ms" << endl;
            break;
        case YDClientConnection::STOPPED:
            break;
        }
        connection.finish();
    }
    const std::lock_guard<std::mutex> lock(_mutex);
    --_connections;
    _connectionEnded.notify_all();
}

bool YDDaemonServer::takeSlot()
{
    const std::lock_guard<std::mutex> lock(_mutex);
    if (_connections >= MAX_CONNECTIONS)
        return false;
    ++_connections;
    return true;
}

void YDDaemonServer::refuseBusy(int fd)
{
    yDebugWarning(YD_LOG) << "Refusing a client: already serving" << int(MAX_CONNECTIONS) << "clients" << endl;
    const QByteArray payload = YDDaemonCommands::errorAnswer(
        YD_ERROR_SERVER_ERR, QString("The daemon is busy with %1 clients; try again").arg(int(MAX_CONNECTIONS)));
    const QByteArray frame = YDClientConnection::frame(payload);
    // A fresh socket takes a short answer at once; the client's request stays unread.
    [[maybe_unused]] const ssize_t sent = ::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

void YDDaemonServer::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock(_mutex);
    _connectionEnded.wait(lock, [this] { return _connections == 0; });
}
