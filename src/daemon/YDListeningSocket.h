#ifndef YDLISTENINGSOCKET_H
#define YDLISTENINGSOCKET_H

#include "YDDaemonBinding.h"

#include <QByteArray>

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

    // Throws YException with the reason when the socket cannot be opened.
    void listen(const YDDaemonBinding& binding);
    void close();

    int descriptor() const { return _fd; }
    // "unix:<path>" or "tcp:<address>:<port>", with the port actually bound.
    QByteArray address() const { return _address; }
    // The socket file; empty for a TCP socket.
    QByteArray unixPath() const { return _unixPath; }

private:
    void listenUnix(const QByteArray& path);
    void listenTcp(const QByteArray& host, int port);
    void startListening(int fd, const char* what);

    int _fd = -1;
    QByteArray _unixPath;
    QByteArray _address;
};

#endif
