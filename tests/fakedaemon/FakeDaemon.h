#ifndef FAKEDAEMON_H
#define FAKEDAEMON_H

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

// Runs fakedaemon.py for one GoogleTest case: the daemon listens on a socket in a
// temporary directory of its own (or on a free port of 127.0.0.1), answers from the
// given script (see the comment at the top of fakedaemon.py) and is stopped by the
// destructor.
//
//   FakeDaemon daemon;
//   ASSERT_TRUE(daemon.startUnix(R"([[{"frame": "{\"status\":true}"}]])"));
//   ... connect to daemon.socketPath() ...
//   EXPECT_EQ(QByteArray("19:{\"cmd\":\"getStatus\"}"), daemon.requests().value(0));
class FakeDaemon
{
public:
    FakeDaemon();
    ~FakeDaemon();

    // Start and wait until the daemon accepts connections.
    bool startUnix(const QByteArray& answers, const QByteArray& socketName = "daemon.sock");
    bool startTcp(const QByteArray& answers);
    void stop();

    QByteArray socketPath() const { return _socketPath; }
    int port() const { return _port; }
    // "unix://<socket path>" or "tcp://127.0.0.1:<port>".
    QByteArray binding() const;
    // The request of every connection so far, in order, exactly as received.
    QList<QByteArray> requests() const;
    QString directory() const { return _dir.path(); }

private:
    bool start(const QStringList& where, const QByteArray& answers);
    QString recordDirectory() const { return _dir.filePath(QStringLiteral("record")); }

    QTemporaryDir _dir;
    QProcess _process;
    QByteArray _socketPath;
    int _port;
};

#endif
