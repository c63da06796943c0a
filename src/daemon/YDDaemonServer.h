#ifndef YDDAEMONSERVER_H
#define YDDAEMONSERVER_H

#include <chrono>
#include <condition_variable>
#include <mutex>

class YDDaemonCommands;
class YDListeningSocket;

// Accepts clients on the listening socket and serves each on a thread of its own, so that
// a slow client holds up nobody else. At most MAX_CONNECTIONS are served at once; a client
// beyond that gets a "busy" error answer at once rather than waiting behind clients that
// may never finish their requests. SIGTERM and SIGINT stop it: it stops accepting,
// lets the commands that are running finish, abandons requests still being read, and
// returns once every connection has ended.
class YDDaemonServer
{
public:
    enum { MAX_CONNECTIONS = 128 };

    // Installs the handlers of the stop signals.
    YDDaemonServer(YDDaemonCommands& commands, std::chrono::milliseconds requestTimeLimit);
    ~YDDaemonServer();
    YDDaemonServer(const YDDaemonServer&) = delete;
    YDDaemonServer& operator=(const YDDaemonServer&) = delete;

    // Serves until a stop signal arrives, or stop() is called.
    void serve(YDListeningSocket& socket);
    // Safe from any thread and from a signal handler.
    static void stop();

private:
    static void installSignalHandlers();
    bool waitForClient(int listeningFd);
    void acceptClient(int listeningFd);
    void serveClient(int fd);
    // Counts the connection in, unless MAX_CONNECTIONS are being served.
    bool takeSlot();
    static void refuseBusy(int fd);
    void waitUntilIdle();

    YDDaemonCommands& _commands;
    std::chrono::milliseconds _requestTimeLimit;
    std::mutex _mutex;
    std::condition_variable _connectionEnded;
    int _connections;

    // Written once to stop; never read, so it stays readable for every waiting thread.
    static int _stopPipe[2];
};

#endif
