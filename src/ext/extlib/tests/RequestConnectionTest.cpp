/*
 * Tests YDRequestConnection against a FakeDaemon on a unix-domain socket and on TCP, and against a
 * raw listener that never accepts. Each daemon is started with a JSON script whose outer list has
 * one entry per accepted connection; the test then checks the bytes, return values, error codes
 * and texts that come back, and with LogCapture also the lines written to the extension's log.
 * Shared behaviour runs once per socket kind through the BothKinds fixture; behaviour of one kind
 * has its own test.
 */
#include "FakeDaemon.h"
#include "LogCapture.h"
#include "YDRequestConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The socket kind a parameterised test runs on; it picks the daemon's start call, the expected
// error texts and StuckListener's address family.
enum Kind { LOCAL, TCP };

// The caller owns the returned connection. The timeout is in milliseconds and bounds the waits
// that the timeout tests exercise.
std::unique_ptr<YDRequestConnection> connectionTo(const FakeDaemon& daemon, long timeout = 2000)
{
    return std::unique_ptr<YDRequestConnection>(
        YDRequestConnection::createConnection(daemon.binding(), timeout, QByteArray()));
}

// Behaviour both connection kinds share, run against a daemon on each kind of socket.
class BothKinds : public ::testing::TestWithParam<Kind>
{
protected:
    // Returns false when the daemon could not be started, so callers can stop the test with
    // ASSERT_TRUE.
    bool start(const QByteArray& answers)
    {
        return GetParam() == LOCAL ? daemon.startUnix(answers) : daemon.startTcp(answers);
    }
    // A connection to the daemon that has sent its request.
    std::unique_ptr<YDRequestConnection> afterRequest(long timeout = 2000)
    {
        // "2:{}" is 4 bytes, so a write that returns 4 has sent the whole request; a failure here
        // is recorded without ending the test.
        auto connection = connectionTo(daemon, timeout);
        EXPECT_TRUE(connection->connect());
        EXPECT_EQ(4, connection->write("2:{}"));
        return connection;
    }

    // Each test gets its own daemon, and so its own temporary directory and socket.
    FakeDaemon daemon;
};

// Gives the test names the suffixes Local and Tcp instead of the parameter's index.
INSTANTIATE_TEST_SUITE_P(Connection, BothKinds, ::testing::Values(LOCAL, TCP),
                         [](const auto& info) { return info.param == LOCAL ? "Local" : "Tcp"; });

TEST_P(BothKinds, ExchangesOneRequestPerConnection)
{
    ASSERT_TRUE(start(R"([[{"frame": "{\"status\":true}"}], [{"raw": "second"}]])"));
    auto connection = connectionTo(daemon);
    // One connection object is connected twice. The daemon's second script entry serves the second
    // connection, and a "frame" entry is expected to arrive with its length prefix: 15 bytes of
    // {"status":true} give "15:{...}".
    for (const QByteArray expected : {"15:{\"status\":true}", "second"}) {
        ASSERT_TRUE(connection->connect());
        EXPECT_TRUE(connection->isValid());
        EXPECT_EQ(4, connection->write("2:{}"));
        QByteArray answer;
        // readAll can hand back only part of the answer, so chunks are collected until the
        // expected size is reached. An empty chunk means nothing more arrived, and the test stops
        // there.
        while (answer.size() < expected.size()) {
            const QByteArray chunk = connection->readAll();
            ASSERT_FALSE(chunk.isEmpty());
            answer += chunk;
        }
        EXPECT_EQ(expected, answer);
        connection->disconnect();
        EXPECT_FALSE(connection->isValid());
        EXPECT_EQ(YD_ERROR_NO_ERROR, connection->errorCode());
        EXPECT_TRUE(connection->errorString().isEmpty());
    }
    // The daemon recorded one request per connection, in order.
    EXPECT_EQ(QList<QByteArray>({"2:{}", "2:{}"}), daemon.requests());
}

TEST_P(BothKinds, ReadOfNothingTouchesNoData)
{
    ASSERT_TRUE(start(R"([[{"raw": "abc"}, {"hold": true}]])"));
    auto connection = afterRequest();
    // Prefilled so that a write into the buffer by a zero-length read would show up.
    char buffer[3] = {'x', 'x', 'x'};
    EXPECT_EQ(0, connection->read(buffer, 0));
    // A negative size is treated like zero: nothing is read and no error is returned.
    EXPECT_EQ(0, connection->read(buffer, -5));
    EXPECT_EQ('x', buffer[0]);
    EXPECT_EQ(3, connection->read(buffer, 3));
    EXPECT_EQ(QByteArray("abc"), QByteArray(buffer, 3));
}

TEST_P(BothKinds, ReadCollectsPiecesThatArriveApart)
{
    // The 10-byte frame is sent as 13 bytes ("10:" plus the payload) in pieces with pauses between
    // them. Asking for 13 bytes makes read wait across the gaps until all of them are in.
    ASSERT_TRUE(start(R"([[{"frame": "0123456789", "split": [2, 6, 9], "pause": 100}, {"hold": true}]])"));
    auto connection = afterRequest();
    char buffer[13];
    ASSERT_EQ(13, connection->read(buffer, 13));
    EXPECT_EQ(QByteArray("10:0123456789"), QByteArray(buffer, 13));
}

TEST_P(BothKinds, ReadFailsWhenThePeerClosesEarly)
{
    // Only 3 bytes come before the close, so a read of 10 cannot be completed.
    ASSERT_TRUE(start(R"([[{"raw": "abc"}, {"close": true}]])"));
    LogCapture log;
    auto connection = afterRequest();
    char buffer[10];
    EXPECT_EQ(-1, connection->read(buffer, 10));
    // The two kinds word the same failure differently.
    const QString closed = GetParam() == LOCAL ? "Connection closed by peer" : "The remote host closed the connection";
    EXPECT_EQ(closed, connection->errorString());
    EXPECT_EQ(YD_ERROR_UNKNOWN, connection->errorCode());
    // The log line is this prefix followed by the same text as errorString.
    EXPECT_TRUE(log.hasLine("ERROR", "Unable to read from server. " + closed.toLatin1()));
}

TEST_P(BothKinds, SilentPeerEndsTheReadWithATimeOut)
{
    ASSERT_TRUE(start(R"([[{"raw": "abc"}, {"hold": true}]])"));
    // With a 500 ms limit and a daemon that holds the connection open, the read has to end by
    // timing out, not by a close.
    auto connection = afterRequest(500);
    char buffer[10];
    EXPECT_EQ(-1, connection->read(buffer, 10));
    const QString timedOut = GetParam() == LOCAL ? "Connection timed out" : "Socket operation timed out";
    EXPECT_EQ(timedOut, connection->errorString());
    EXPECT_EQ(YD_ERROR_TIMEOUT, connection->errorCode());
}

TEST_P(BothKinds, ReadAllGivesNothingWhenTheDaemonIsSilent)
{
    ASSERT_TRUE(start(R"([[{"hold": true}]])"));
    auto connection = afterRequest(300);
    // A silent daemon gives an empty result, not an error.
    EXPECT_TRUE(connection->readAll().isEmpty());
}

TEST(LocalConnection, FailedConnectGivesTheWholeReason)
{
    FakeDaemon unstarted; // only lends its temporary directory
    const QByteArray missing = QFile::encodeName(unstarted.directory()) + "/missing.sock";
    // 1 + 119 = 120 bytes, longer than the path field of sockaddr_un holds, so this case fails
    // before any file is looked up.
    const QByteArray tooLong = "/" + QByteArray(119, 'p');
    const QByteArray nonAscii = QFile::encodeName(unstarted.directory()) + "/d\xC3\xA9.sock"; // "dé.sock" in UTF-8
    struct Case { QByteArray path; QString reason; };
    const Case cases[] = {
        {missing, "No such file or directory"},
        {tooLong, "File name too long"},
        {nonAscii, "No such file or directory"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        std::unique_ptr<YDRequestConnection> connection(
            YDRequestConnection::createConnection("unix://" + c.path, 1000, QByteArray()));
        // Guards the length that the "File name too long" case depends on.
        ASSERT_EQ(120, tooLong.size());
        EXPECT_FALSE(connection->connect());
        // The path's bytes are the file system's (UTF-8): decoded once, logged as they are.
        const QString message = "Unable to connect to Deployment Daemon at " + QString::fromUtf8(c.path) + ". " + c.reason;
        EXPECT_EQ(message, connection->errorString());
        EXPECT_EQ(YD_ERROR_NETWORK_ERR, connection->errorCode());
        EXPECT_FALSE(connection->isValid());
        // On failure, the log's contents are printed to help diagnose it.
        EXPECT_TRUE(log.hasLine("ERROR", message.toUtf8())) << log.contents().constData();
        // Used by mistake without a connection, it fails and the reason stays the connect's.
        EXPECT_EQ(-1, connection->write("2:{}"));
        EXPECT_EQ(message, connection->errorString());
        EXPECT_EQ(YD_ERROR_NETWORK_ERR, connection->errorCode());
    }
}

// A failed connect leaves an error; a later successful connect on the same object must clear both
// the text and the code.
TEST(LocalConnection, ConnectFailureTextEndsWithTheNextConnection)
{
    FakeDaemon daemon;
    const QByteArray path = QFile::encodeName(daemon.directory()) + "/daemon.sock";
    std::unique_ptr<YDRequestConnection> connection(
        YDRequestConnection::createConnection("unix://" + path, 1000, QByteArray()));
    ASSERT_FALSE(connection->connect());
    ASSERT_FALSE(connection->errorString().isEmpty());
    ASSERT_EQ(YD_ERROR_NETWORK_ERR, connection->errorCode());
    // The daemon's socket appears only now, at the path the connection was created with.
    ASSERT_TRUE(daemon.startUnix("[[]]"));
    ASSERT_TRUE(connection->connect());
    EXPECT_TRUE(connection->errorString().isEmpty());
    EXPECT_EQ(YD_ERROR_NO_ERROR, connection->errorCode());
}

TEST(LocalConnection, ConnectAndDisconnectAreLogged)
{
    FakeDaemon daemon;
    ASSERT_TRUE(daemon.startUnix("[[]]"));
    LogCapture log;
    auto connection = connectionTo(daemon);
    ASSERT_TRUE(connection->connect());
    ASSERT_EQ(4, connection->write("2:{}"));
    connection->disconnect();
    // Each expected line ends with a blank before the newline, which hasLine requires.
    EXPECT_TRUE(log.hasLine("DBG3", "Connected to Deployment Daemon at " + daemon.socketPath()));
    EXPECT_TRUE(log.hasLine("DBG3", "Written 2:{} over the connection."));
    EXPECT_TRUE(log.hasLine("DBG2", "Disconnecting connection from server"));
}

TEST(LocalConnection, WriteToADaemonThatLeftFails)
{
    FakeDaemon daemon;
    // The daemon takes no request and closes its end, so the client's write meets a closed peer
    // and is expected to fail with "Broken pipe".
    ASSERT_TRUE(daemon.startUnix(R"([[{"read": false}, {"close": true}]])"));
    LogCapture log;
    auto connection = connectionTo(daemon);
    ASSERT_TRUE(connection->connect());
    // Reading first lets the close reach the client before the write is attempted.
    EXPECT_TRUE(connection->readAll().isEmpty()); // the daemon has closed its end
    EXPECT_EQ(-1, connection->write("2:{}"));
    EXPECT_EQ(QString("Broken pipe"), connection->errorString());
    EXPECT_EQ(YD_ERROR_NETWORK_ERR, connection->errorCode());
    EXPECT_TRUE(log.hasLine("ERROR", "Unable to write to server: Broken pipe"));
}

TEST(TcpConnection, ReconnectsAfterDisconnect)
{
    FakeDaemon daemon;
    ASSERT_TRUE(daemon.startTcp(R"([[{"frame": "{}"}]])"));
    LogCapture log;
    auto connection = connectionTo(daemon);
    // Two rounds on one object show that disconnect leaves it able to connect again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(connection->connect()) << round;
        EXPECT_EQ(4, connection->write("2:{}"));
        char buffer[4];
        EXPECT_EQ(4, connection->read(buffer, 4));
        connection->disconnect();
        EXPECT_FALSE(connection->isValid());
        EXPECT_EQ(YD_ERROR_NO_ERROR, connection->errorCode());
        EXPECT_TRUE(connection->errorString().isEmpty());
        // Used by mistake while disconnected, it fails instead of crashing.
        EXPECT_EQ(-1, connection->write("2:{}"));
        EXPECT_EQ(-1, connection->read(buffer, 4));
        EXPECT_TRUE(connection->readAll().isEmpty());
        // With no socket, waiting returns false at once instead of blocking.
        EXPECT_FALSE(connection->waitForReadyRead(10));
    }
    // Two connections, one request each.
    EXPECT_EQ(2, daemon.requests().size());
    const QByteArray port = QByteArray::number(daemon.port());
    EXPECT_TRUE(log.hasLine("DBG3", "Connecting (TCP) to 127.0.0.1 at port " + port));
    // The disconnect line carries this process's id.
    EXPECT_TRUE(log.hasLine("DBG3", "Disconnecting connection with server. process "
                                        + QByteArray::number(QCoreApplication::applicationPid())));
}

// Waiting tells whether an answer is there: a daemon says nothing before the request.
TEST(TcpConnection, WaitingForReadyReadSeesTheAnswerArrive)
{
    FakeDaemon daemon;
    ASSERT_TRUE(daemon.startTcp(R"([[{"frame": "{}"}, {"hold": true}]])"));
    auto connection = connectionTo(daemon);
    ASSERT_TRUE(connection->connect());
    // Nothing is sent before the request, so a 100 ms wait times out with false.
    EXPECT_FALSE(connection->waitForReadyRead(100));
    ASSERT_EQ(4, connection->write("2:{}"));
    EXPECT_TRUE(connection->waitForReadyRead(2000));
    char buffer[4];
    ASSERT_EQ(4, connection->read(buffer, 4));
    EXPECT_EQ(QByteArray("2:{}"), QByteArray(buffer, 4));
}

TEST(TcpConnection, FailedConnectGivesTheSocketsReason)
{
    FakeDaemon daemon;
    ASSERT_TRUE(daemon.startTcp("[[]]"));
    // After stop nothing listens on the recorded port, so the connect is refused rather than
    // timing out.
    daemon.stop(); // its port is free again
    auto connection = connectionTo(daemon);
    EXPECT_FALSE(connection->connect());
    EXPECT_EQ(YD_ERROR_NETWORK_ERR, connection->errorCode());
    EXPECT_EQ(QString("Connection refused"), connection->errorString());
}

// A listener that never accepts: once its queue is full, a unix-domain socket refuses more
// connections for now and TCP on the IPv6 loopback address drops them. On both, connecting
// has to give up at the time limit.
class StuckListener
{
public:
    StuckListener(Kind kind, const QString& directory)
    {
        if (kind == LOCAL) {
            // Zero-initialised, so copying at most size - 1 bytes into sun_path always leaves the
            // path null-terminated.
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(directory) + "/stuck.sock";
            std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
            _socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // A backlog of 0 keeps the accept queue as short as the kernel allows, so it fills
            // after few connections.
            _listening = ::bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                         && ::listen(_socket, 0) == 0;
            binding = "unix://" + path;
            return;
        }
        // The port is left 0, so bind picks a free port; getsockname reads it back into the same
        // address.
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        // Passed to bind as the address size, then updated by getsockname.
        socklen_t length = sizeof address;
        _socket = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        _listening = ::bind(_socket, reinterpret_cast<sockaddr*>(&address), length) == 0
                     && ::listen(_socket, 0) == 0
                     && ::getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        // The port is in network byte order; ntohs turns it into the number for the binding.
        binding = "tcp://[::1]:" + QByteArray::number(ntohs(address.sin6_port));
    }
    // Closing the socket also drops the connections queued on it.
    ~StuckListener() { ::close(_socket); }
    bool listening() const { return _listening; }

    QByteArray binding;

private:
    int _socket = -1;
    bool _listening = false;
};

TEST_P(BothKinds, ConnectingToAListenerThatNeverAcceptsGivesUpAtTheTimeLimit)
{
    // Only the daemon's temporary directory is used; the daemon itself is never started.
    const StuckListener listener(GetParam(), daemon.directory());
    ASSERT_TRUE(listener.listening());
    std::vector<std::unique_ptr<YDRequestConnection>> queued;
    std::unique_ptr<YDRequestConnection> refused;
    qint64 elapsed = 0;
    // Connections the kernel still queues succeed and are kept in queued, so they keep the queue
    // full. Up to 8 attempts are made until one fails with the 300 ms limit.
    for (int attempt = 0; attempt < 8 && !refused; ++attempt) {
        auto connection = std::unique_ptr<YDRequestConnection>(
            YDRequestConnection::createConnection(listener.binding, 300, QByteArray()));
        QElapsedTimer timer;
        timer.start();
        if (connection->connect()) {
            queued.push_back(std::move(connection));
            continue;
        }
        elapsed = timer.elapsed();
        refused = std::move(connection);
    }
    ASSERT_NE(nullptr, refused) << "every attempt was queued";
    // The failure must come from the 300 ms limit: at least 250 ms leaves room for timer
    // granularity, and under 2000 ms rules out a longer wait.
    EXPECT_GE(elapsed, 250);
    EXPECT_LT(elapsed, 2000);
    EXPECT_EQ(YD_ERROR_TIMEOUT, refused->errorCode());
    EXPECT_TRUE(refused->errorString().endsWith(GetParam() == LOCAL ? "Connection timed out" : "Socket operation timed out"))
        << refused->errorString().toStdString();
}

} // namespace
