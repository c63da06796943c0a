#include "YDDaemonServer.h"

#include "YDClientConnection.h"
#include "YDDaemonCommands.h"
#include "YDWireContract.h"
#include "YDListeningSocket.h"
#include "YDLog.h"
#include "YDPeerPolicy.h"
#include "YException.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

int YDDaemonServer::_stopPipe[2] = {-1, -1};

namespace {

// How long a client that sent more than its request gets to close its end once answered.
const std::chrono::milliseconds FINISH_TIME(1000);
// Refused clients being answered at once, beyond which a refused client is closed
// without waiting for its request to be drained.
const int MAX_REFUSING = 64;
const int EVENTS_AT_ONCE = 64;
const std::chrono::milliseconds ACCEPT_PAUSE(100);

void onStopSignal(int)
{
    YDDaemonServer::stop();
}

[[noreturn]] void fail(const char* what)
{
    throw YException(QString("%1. %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno))));
}

} // namespace

YDDaemonServer::YDDaemonServer(YDDaemonCommands& commands, const Limits& limits, YDPeerPolicy* policy)
    : _commands(commands), _limits(limits), _policy(policy), _commandPool(commands, COMMAND_THREADS),
      _readPool(commands, READ_THREADS),
      _waitSet(::epoll_create1(EPOLL_CLOEXEC)), _accepting(false)
{
    if (_waitSet < 0)
        fail("Unable to create an epoll instance");
    if (_stopPipe[0] < 0 && ::pipe2(_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        fail("Unable to create a pipe");
    // Before the socket exists, so that a signal never ends the process with its socket
    // file left behind.
    installSignalHandlers();
}

YDDaemonServer::~YDDaemonServer()
{
    _clients.clear();
    ::close(_waitSet);
}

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

void YDDaemonServer::watch(int fd, unsigned events)
{
    epoll_event event{};
    event.events = events;
    event.data.fd = fd;
    if (::epoll_ctl(_waitSet, EPOLL_CTL_ADD, fd, &event) != 0)
        fail("Unable to wait for a descriptor");
}

// A client is in the wait set only while it has to be waited for: one whose command runs
// must not wake the loop again and again by hanging up meanwhile.
bool YDDaemonServer::watch(int fd, Client& client, unsigned events)
{
    if (events == client.watched)
        return true;
    epoll_event event{};
    event.events = events;
    event.data.fd = fd;
    const int operation = client.watched == 0 ? EPOLL_CTL_ADD : events == 0 ? EPOLL_CTL_DEL : EPOLL_CTL_MOD;
    if (::epoll_ctl(_waitSet, operation, fd, &event) != 0) {
        yDebugError(YD_LOG) << "Unable to wait for a client:" << strerror(errno) << endl;
        end(fd);
        return false;
    }
    client.watched = events;
    return true;
}

void YDDaemonServer::serve(YDListeningSocket& socket)
{
    const int listeningFd = socket.descriptor();
    watch(listeningFd, EPOLLIN);
    watch(_stopPipe[0], EPOLLIN);
    watch(_commandPool.notifier(), EPOLLIN);
    watch(_readPool.notifier(), EPOLLIN);
    _accepting = true;
    epoll_event events[EVENTS_AT_ONCE];
    while (_accepting || !_clients.empty()) {
        const int ready = ::epoll_wait(_waitSet, events, EVENTS_AT_ONCE, timeUntilNextDeadline());
        if (ready < 0 && errno != EINTR) {
            yDebugError(YD_LOG) << "Waiting for clients failed:" << strerror(errno) << endl;
            break;
        }
        for (int i = 0; i < ready; ++i) {
            const int fd = events[i].data.fd;
            if (fd == listeningFd && _accepting)
                acceptClient(fd);
            else if (fd == _stopPipe[0])
                stopAccepting(socket);
            else if (fd == _commandPool.notifier())
                collectAnswers(_commandPool);
            else if (fd == _readPool.notifier())
                collectAnswers(_readPool);
            else
                serveClient(fd);
        }
        endOverdue();
        resumeAcceptingWhenDue(listeningFd);
    }
    if (_accepting)
        stopAccepting(socket);
}

int YDDaemonServer::timeUntilNextDeadline() const
{
    bool any = _acceptingPausedUntil.has_value();
    Clock::time_point next = _acceptingPausedUntil.value_or(Clock::time_point::max());
    for (const auto& [fd, client] : _clients) {
        if (client.phase != RUNNING && client.deadline < next) {
            next = client.deadline;
            any = true;
        }
    }
    if (!any)
        return -1;
    // Rounded up, so that the wait never ends just before the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
    return int(qMax<qint64>(left.count(), 0));
}

void YDDaemonServer::acceptClient(int listeningFd)
{
    const int fd = ::accept4(listeningFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        // Gone before it was accepted, or out of descriptors for a moment: keep serving.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) {
            yDebugError(YD_LOG) << "Accepting a client failed:" << strerror(errno) << endl;
            pauseAccepting(listeningFd);
        }
        return;
    }
    YDClientIdentity identity;
    QString refusal = peerRefusal(fd, &identity);
    if (refusal.isEmpty())
        refusal = busyRefusal(identity);
    if (!refusal.isEmpty()) {
        refuse(fd, refusal);
        return;
    }
    Client& client = addClient(fd, identity);
    // The request has often arrived with the connection.
    readRequest(fd, client);
}

YDDaemonServer::Client& YDDaemonServer::addClient(int fd, const YDClientIdentity& identity)
{
    Client& client = _clients[fd];
    client.identity = identity;
    if (identity.isKnown() && !identity.isPrivileged())
        ++_clientsOfUser[identity.uid()];
    client.connection = std::make_unique<YDClientConnection>(fd);
    client.phase = READING;
    client.deadline = Clock::now() + _limits.requestTime;
    client.watched = 0;
    client.isCommandAnswer = false;
    client.isRefused = false;
    return client;
}

QString YDDaemonServer::peerRefusal(int fd, YDClientIdentity* identity)
{
    if (!_policy)
        return QString();
    const std::optional<YDClientIdentity> peer = YDClientIdentity::ofPeer(fd);
    if (!peer)
        return "The daemon cannot tell who is connecting";
    *identity = *peer;
    if (_policy->allows(*peer))
        return QString();
    const uid_t uid = peer->uid();
    const gid_t gid = peer->gid();
    yDebugWarning(YD_LOG) << "Refusing process" << int(peer->pid()) << "of user" << uint(uid) << "and group"
                          << uint(gid) << ": not allowed" << endl;
    return QString("Permission denied: user %1 (group %2) may not use this deployment daemon").arg(uid).arg(gid);
}

// The last places are root's and the daemon's own user's; every other user of a unix socket
// holds at most its own share. TCP peers, whom the kernel does not name, share all places.
QString YDDaemonServer::busyRefusal(const YDClientIdentity& identity)
{
    const int served = int(_clients.size()) - _refusing;
    const bool limited = identity.isKnown() && !identity.isPrivileged();
    if (served >= _limits.maxClients || (limited && served >= _limits.maxClients - reservedPlaces())) {
        yDebugWarning(YD_LOG) << "Refusing a client: already serving" << served << "clients" << endl;
        return QString("The daemon is busy with %1 clients; try again").arg(_limits.maxClients);
    }
    if (!limited)
        return QString();
    const auto found = _clientsOfUser.find(identity.uid());
    const int ofUser = found == _clientsOfUser.end() ? 0 : found->second;
    if (ofUser < _limits.maxClientsPerUser)
        return QString();
    yDebugWarning(YD_LOG) << "Refusing a client of user" << uint(identity.uid()) << ": it already has" << ofUser
                          << "connections" << endl;
    return QString("The daemon is busy: user %1 already has %2 connections; try again").arg(identity.uid()).arg(ofUser);
}

int YDDaemonServer::reservedPlaces() const
{
    return qMin(_limits.maxClientsPerUser, _limits.maxClients - 1);
}

// The answer goes out at once; the connection is then drained, as after any answer, so
// that the client's unread request does not reset it before the client has read it.
void YDDaemonServer::refuse(int fd, const QString& text)
{
    const QByteArray answer = YDDaemonCommands::errorAnswer(YD_ERROR_SERVER_ERR, text);
    if (_refusing >= MAX_REFUSING) {
        const QByteArray frame = YDWireContract::frame(answer);
        [[maybe_unused]] const ssize_t sent =
            ::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(fd);
        return;
    }
    Client& client = addClient(fd);
    client.isRefused = true;
    ++_refusing;
    startAnswer(fd, client, answer);
}

// The listening socket stays readable while accepting fails, so it is not waited for until
// a moment has passed; clients that are being served go on meanwhile.
void YDDaemonServer::pauseAccepting(int listeningFd)
{
    ::epoll_ctl(_waitSet, EPOLL_CTL_DEL, listeningFd, nullptr);
    _acceptingPausedUntil = Clock::now() + ACCEPT_PAUSE;
}

void YDDaemonServer::resumeAcceptingWhenDue(int listeningFd)
{
    if (!_acceptingPausedUntil || Clock::now() < *_acceptingPausedUntil)
        return;
    _acceptingPausedUntil.reset();
    if (_accepting)
        watch(listeningFd, EPOLLIN);
}

void YDDaemonServer::stopAccepting(YDListeningSocket& socket)
{
    yDebugNotice(YD_LOG) << "Stopping: no new connections are accepted" << endl;
    _accepting = false;
    _acceptingPausedUntil.reset();
    ::epoll_ctl(_waitSet, EPOLL_CTL_DEL, _stopPipe[0], nullptr);
    socket.close();
    // Requests still being read are abandoned, and so are clients that are slow to close;
    // commands that run are answered.
    std::vector<int> abandoned;
    for (const auto& [fd, client] : _clients) {
        if (client.phase == READING || client.phase == DRAINING)
            abandoned.push_back(fd);
    }
    for (const int fd : abandoned)
        end(fd);
}

void YDDaemonServer::serveClient(int fd)
{
    const auto found = _clients.find(fd);
    // An event of a client that ended earlier in the same round.
    if (found == _clients.end())
        return;
    Client& client = found->second;
    switch (client.phase) {
    case READING:
        readRequest(fd, client);
        break;
    case SENDING:
        sent(fd, client, client.connection->continueSending());
        break;
    case DRAINING:
        drained(fd, client.connection->continueDraining());
        break;
    case RUNNING:
        break;
    }
}

void YDDaemonServer::readRequest(int fd, Client& client)
{
    YDClientConnection& connection = *client.connection;
    switch (connection.readRequest()) {
    case YDClientConnection::INCOMPLETE:
        watch(fd, client, EPOLLIN);
        break;
    case YDClientConnection::REQUEST: {
        client.isCommandAnswer = true;
        const YDDaemonCommands::Request request = YDDaemonCommands::read(connection.payload());
        if (request.kind() == YDDaemonCommands::QUICK) {
            startAnswer(fd, client, _commands.answer(request, Clock::now(), client.identity));
            break;
        }
        client.phase = RUNNING;
        if (watch(fd, client, 0))
            (request.kind() == YDDaemonCommands::READ ? _readPool : _commandPool).submit(fd, request, client.identity);
        break;
    }
    case YDClientConnection::BAD_FRAME:
        yDebugWarning(YD_LOG) << "Bad request frame:" << connection.errorString() << endl;
        startAnswer(fd, client, YDDaemonCommands::errorAnswer(connection.errorCode(), connection.errorString()));
        break;
    case YDClientConnection::CLOSED:
        yDebug1(YD_LOG) << "The client closed the connection before its request was complete" << endl;
        end(fd);
        break;
    }
}

void YDDaemonServer::collectAnswers(YDCommandPool& pool)
{
    for (const YDCommandPool::Job& answer : pool.takeAnswers()) {
        const auto found = _clients.find(answer.client);
        if (found != _clients.end())
            startAnswer(answer.client, found->second, answer.answer);
    }
}

void YDDaemonServer::startAnswer(int fd, Client& client, const QByteArray& answer)
{
    client.phase = SENDING;
    client.deadline = Clock::now() + _limits.answerTime;
    sent(fd, client, client.connection->sendAnswer(answer));
}

void YDDaemonServer::sent(int fd, Client& client, YDClientConnection::Progress progress)
{
    switch (progress) {
    case YDClientConnection::DONE:
        finish(fd, client);
        break;
    case YDClientConnection::BLOCKED:
        watch(fd, client, EPOLLOUT);
        break;
    case YDClientConnection::FAILED:
        if (client.isCommandAnswer)
            yDebugWarning(YD_LOG) << "The client left before it had the answer" << endl;
        end(fd);
        break;
    }
}

void YDDaemonServer::finish(int fd, Client& client)
{
    if (!_accepting || !client.connection->mayHoldUnreadBytes()) {
        end(fd);
        return;
    }
    client.phase = DRAINING;
    client.deadline = Clock::now() + FINISH_TIME;
    const YDClientConnection::Progress progress = client.connection->drain();
    if (progress == YDClientConnection::BLOCKED)
        watch(fd, client, EPOLLIN);
    else
        end(fd);
}

void YDDaemonServer::drained(int fd, YDClientConnection::Progress progress)
{
    if (progress != YDClientConnection::BLOCKED)
        end(fd);
}

void YDDaemonServer::endOverdue()
{
    const Clock::time_point now = Clock::now();
    std::vector<int> overdue;
    for (const auto& [fd, client] : _clients) {
        if (client.phase != RUNNING && client.deadline <= now)
            overdue.push_back(fd);
    }
    for (const int fd : overdue) {
        const Client& client = _clients[fd];
        if (client.phase == READING)
            yDebugWarning(YD_LOG) << "No complete request within" << qint64(_limits.requestTime.count()) << "ms" << endl;
        else if (client.phase == SENDING && client.isCommandAnswer)
            yDebugWarning(YD_LOG) << "The client left before it had the answer" << endl;
        end(fd);
    }
}

void YDDaemonServer::end(int fd)
{
    const auto found = _clients.find(fd);
    if (found == _clients.end())
        return;
    const Client& client = found->second;
    if (client.isRefused)
        --_refusing;
    else if (client.identity.isKnown() && !client.identity.isPrivileged() && --_clientsOfUser[client.identity.uid()] == 0)
        _clientsOfUser.erase(client.identity.uid());
    _clients.erase(found);
}
