#ifndef YDLISTENINGSOCKET_H
#define YDLISTENINGSOCKET_H

#include "YDDaemonBinding.h"

#include <QByteArray>
#include <sys/types.h>

// The daemon's listening socket. A unix socket file is created by listen() and removed by
// close(), so that clients never find a socket nobody answers on; a stale one left by a
// daemon that died is replaced, while one that still answers makes listen() fail.
class YDListeningSocket
{
public:
    YDListeningSocket() = default;
    ~YDListeningSocket();
    YDListeningSocket(const YDListeningSocket&) = delete;
    YDListeningSocket& operator=(const YDListeningSocket&) = delete;

    // Permission bits (-1: as the umask leaves them) and group (-1: the daemon's) that a
    // unix socket gets before it listens, so that no client finds it with other ones.
    void setUnixAccess(int mode, gid_t group);

    // Throws YException with the reason when the socket cannot be opened.
    void listen(const YDDaemonBinding& binding);
    void close();

    int descriptor() const { return _fd; }
    // "unix://<path>" or "tcp://<address>:<port>" (the module's notation), with the port
    // actually bound.
    QByteArray address() const { return _address; }
    // The socket file; empty for a TCP socket.
    QByteArray unixPath() const { return _unixPath; }

private:
    void listenUnix(const QByteArray& path);
    void listenTcp(const QByteArray& host, int port);
    void startListening(int fd, const char* what);
    void applyUnixAccess(int fd, const QByteArray& path);

    int _fd = -1;
    QByteArray _unixPath;
    QByteArray _address;
    int _unixMode = -1;
    gid_t _unixGroup = gid_t(-1);
};

#endif
