#ifndef YDDAEMONBINDING_H
#define YDDAEMONBINDING_H

#include <QByteArray>
#include <QString>

// Where the daemon listens, in the module's notation: "unix://" and a socket path, or
// "tcp://" host ":" port. A relative socket path is taken relative to the temporary
// directory, as the module does, so both find the same socket. Port 0 picks a free port.
class YDDaemonBinding
{
public:
    enum Kind { UNIX, TCP };

    // Throws YException with a text that names the binding when it cannot be used.
    static YDDaemonBinding parse(const QByteArray& binding, const QByteArray& tempDir);

    Kind kind() const { return _kind; }
    QByteArray path() const { return _path; }
    QByteArray host() const { return _host; }
    int port() const { return _port; }

private:
    Kind _kind = UNIX;
    QByteArray _path;
    QByteArray _host;
    int _port = 0;
};

#endif
