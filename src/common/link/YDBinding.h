#ifndef YDBINDING_H
#define YDBINDING_H

#include <QByteArray>
#include <QString>

// Where the module finds the deployment daemon and where the daemon listens, in one
// notation: "unix://" and a socket path, or "tcp://" host ":" port, the host an IPv6
// literal in brackets where it has colons ("tcp://[::1]:8080", "tcp://[fe80::1%lo]:8080").
// A relative socket path is taken relative to the temporary directory, so both sides find
// the same socket.
class YDBinding
{
public:
    enum Kind { UNIX, TCP };
    // A listener also takes port 0 (the system picks a free port), and needs a host, a
    // socket path and, for a relative path, a temporary directory; a connection finds out
    // only when it connects.
    enum Purpose { CONNECT, LISTEN };

    // Throws YException with a text that names the binding when it cannot be used.
    static YDBinding parse(const QByteArray& binding, const QByteArray& tempDir, Purpose purpose = CONNECT);

    Kind kind() const { return _kind; }
    QByteArray path() const { return _path; }
    // Without the brackets of an IPv6 literal.
    QByteArray host() const { return _host; }
    int port() const { return _port; }

    // Bytes as text: valid UTF-8 as it is, anything else byte by byte as Latin-1.
    static QString textOf(const QByteArray& bytes);

private:
    void parseTcp(const QByteArray& binding, Purpose purpose);
    void parseUnix(const QByteArray& binding, const QByteArray& tempDir, Purpose purpose);

    Kind _kind = UNIX;
    QByteArray _path;
    QByteArray _host;
    int _port = 0;
};

#endif
