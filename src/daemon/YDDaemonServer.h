#ifndef YDDAEMONSERVER_H
#define YDDAEMONSERVER_H

#include "YDClientConnection.h"
#include "YDClientIdentity.h"
#include "YDCommandPool.h"

#include <QByteArray>
#include <chrono>
#include <memory>
#include <optional>
#include <unordered_map>

class YDDaemonCommands;
class YDListeningSocket;
class YDPeerPolicy;

// Serves every client from one thread that waits for all sockets at once, so that a slow
// client holds up nobody else and a short request costs no thread of its own. getStatus
// is answered at once; commands that may wait for the registry run in a YDCommandPool. At
// most Limits::maxClients are served at once; a client beyond that gets a "busy" error
// answer at once rather than waiting behind clients that may never finish their requests,
// and so does a peer that the YDPeerPolicy refuses. On a unix socket one user holds at
// most Limits::maxClientsPerUser of these places, and the last of them are kept for root
// and the daemon's own user (see busyRefusal), so that one user's idle connections cannot
// keep everyone else out. A refused client's request is drained
// after its answer, so that closing does not reset the connection and lose the answer. A
// client that has not sent its whole request within Limits::requestTime is cut off.
// SIGTERM and SIGINT stop it: it stops accepting, lets the commands that are running
// finish and sends their answers, abandons requests still being read, and returns once
// every connection has ended.
class YDDaemonServer
{
public:
    // Reads have threads of their own, so that they never queue behind long changes.
    enum { COMMAND_THREADS = 4, READ_THREADS = 2 };

    struct Limits
    {
        int maxClients = 128;
        // Over a unix socket, whose peers the kernel names; root and the daemon's own user
        // are not limited.
        int maxClientsPerUser = 32;
        // For a client to send its whole request, and to take its whole answer.
        std::chrono::milliseconds requestTime{2000};
        std::chrono::milliseconds answerTime{10000};
    };

    // Installs the handlers of the stop signals. Without a policy every peer is served
    // (a TCP binding, whose peers the kernel cannot name).
    YDDaemonServer(YDDaemonCommands& commands, const Limits& limits, YDPeerPolicy* policy = nullptr);
    ~YDDaemonServer();
    YDDaemonServer(const YDDaemonServer&) = delete;
    YDDaemonServer& operator=(const YDDaemonServer&) = delete;

    // Serves until a stop signal arrives, or stop() is called.
    void serve(YDListeningSocket& socket);
    // Safe from any thread and from a signal handler.
    static void stop();

private:
    typedef std::chrono::steady_clock Clock;
    enum Phase { READING, RUNNING, SENDING, DRAINING };

    struct Client
    {
        std::unique_ptr<YDClientConnection> connection;
        Phase phase;
        // When the phase has to be over; RUNNING has none.
        Clock::time_point deadline;
        // Whether the descriptor is in the wait set, and for which events.
        unsigned watched;
        // Whether a failure to send is worth a warning: an answer to a command.
        bool isCommandAnswer;
        // Refused at once: busy, or a peer the policy does not allow.
        bool isRefused;
        // Unknown over TCP.
        YDClientIdentity identity;
    };

    static void installSignalHandlers();
    void watch(int fd, unsigned events);
    // False when the client had to be ended.
    bool watch(int fd, Client& client, unsigned events);
    int timeUntilNextDeadline() const;
    void acceptClient(int listeningFd);
    void pauseAccepting(int listeningFd);
    void resumeAcceptingWhenDue(int listeningFd);
    Client& addClient(int fd, const YDClientIdentity& identity = YDClientIdentity());
    // The peer's refusal text, or an empty one when it may be served.
    QString peerRefusal(int fd, YDClientIdentity* identity);
    // The "busy" text when the client would take more than its share of the places.
    QString busyRefusal(const YDClientIdentity& identity);
    // Places that only root and the daemon's own user may take.
    int reservedPlaces() const;
    void refuse(int fd, const QString& text);
    void stopAccepting(YDListeningSocket& socket);
    void serveClient(int fd);
    void readRequest(int fd, Client& client);
    void startAnswer(int fd, Client& client, const QByteArray& answer);
    void sent(int fd, Client& client, YDClientConnection::Progress progress);
    // Closes at once when that cannot cost the client its answer; otherwise drains first.
    void finish(int fd, Client& client);
    void drained(int fd, YDClientConnection::Progress progress);
    void collectAnswers(YDCommandPool& pool);
    void endOverdue();
    void end(int fd);

    YDDaemonCommands& _commands;
    Limits _limits;
    YDPeerPolicy* _policy;
    int _refusing = 0;
    // Clients served per user, where the peer is known and not privileged.
    std::unordered_map<uid_t, int> _clientsOfUser;
    YDCommandPool _commandPool;
    YDCommandPool _readPool;
    int _waitSet;
    bool _accepting;
    std::optional<Clock::time_point> _acceptingPausedUntil;
    std::unordered_map<int, Client> _clients;

    // Written once to stop; never read, so it stays readable.
    static int _stopPipe[2];
};

#endif
