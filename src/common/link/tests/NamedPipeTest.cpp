/*
 * Exercises YDNamedPipeClient against real unix-domain sockets. A Listener in a temporary
 * directory, or a socketpair, plays the daemon; connectClient builds a connected client and keeps
 * the daemon's accepted descriptor in peer. TestPipe exposes and replaces the protected
 * descriptor, so a test can adopt a socketpair end or change its flags. The cases cover exchange,
 * time-outs, each failure and the error it records, partial and full writes, and descriptors above
 * 1024.
 */
#include "YDNamedPipeClient.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The client under test, with access to its descriptor.
class TestPipe : public YDNamedPipeClient
{
public:
    using YDNamedPipeClient::YDNamedPipeClient;
    int handle() const { return _pipeHandle; }
    // The adopted descriptor is closed by the client's disconnect, which its destructor calls.
    void adopt(int descriptor) { setPipeHandle(descriptor); }
};

// A listening unix-domain socket standing in for the daemon.
class Listener
{
public:
    explicit Listener(const QByteArray& path, bool listening = true)
    {
        _socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The zero-initialised address keeps its last byte 0, so a copied path of at most
        // sizeof(sun_path) - 1 bytes stays terminated.
        std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
        // bound is true only if bind succeeded and, when listening was asked for, listen did too;
        // the backlog of 4 lets a client's connect finish before accept.
        bound = ::bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
                && (!listening || ::listen(_socket, 4) == 0);
    }
    ~Listener()
    {
        // peer is -1 unless accept succeeded and closePeer has not run since.
        if (_peer != -1)
            ::close(_peer);
        ::close(_socket);
    }
    int accept()
    {
        _peer = ::accept(_socket, nullptr, nullptr);
        return _peer;
    }
    void closePeer()
    {
        ::close(_peer);
        _peer = -1;
    }

    bool bound = false;

private:
    int _socket = -1;
    int _peer = -1;
};

class NamedPipeTest : public ::testing::Test
{
protected:
    // Gives a path of exactly length bytes, padded with 's' after the directory and slash; length
    // must exceed that prefix.
    QByteArray pathOfLength(int length) const
    {
        QByteArray path = QFile::encodeName(dir.path()) + '/';
        return path + QByteArray(length - path.size(), 's');
    }
    QByteArray socketPath() const { return QFile::encodeName(dir.filePath("daemon.sock")); }

    // A client connected to a listener, and the daemon's end of the connection.
    void connectClient()
    {
        listener = std::make_unique<Listener>(socketPath());
        client = std::make_unique<TestPipe>(socketPath().constData());
        // A timeout of 0 waits without limit.
        ASSERT_TRUE(client->connect(0));
        peer = listener->accept();
        ASSERT_NE(-1, peer);
    }

    QTemporaryDir dir{QDir::tempPath() + "/yarl_link-XXXXXX"};
    std::unique_ptr<Listener> listener;
    std::unique_ptr<TestPipe> client;
    int peer = -1;
};

TEST_F(NamedPipeTest, ExchangesBytesAndDisconnectsTwiceHarmlessly)
{
    connectClient();
    EXPECT_TRUE(client->isConnected());
    size_t count = 0;
    ASSERT_TRUE(client->write("hello", 5, &count, 1000));
    EXPECT_EQ(5u, count);
    char buffer[16] = {};
    ASSERT_EQ(5, ::read(peer, buffer, sizeof(buffer)));
    EXPECT_STREQ("hello", buffer);

    ASSERT_EQ(6, ::write(peer, "world!", 6));
    char answer[4] = {};
    ASSERT_TRUE(client->read(answer, sizeof(answer), &count, 1000));
    EXPECT_EQ(4u, count); // never more than asked for
    EXPECT_EQ(0, std::memcmp(answer, "worl", 4));
    EXPECT_EQ(YNP_OK, client->getLastError());

    client->disconnect();
    EXPECT_FALSE(client->isConnected());
    client->disconnect();
    EXPECT_FALSE(client->isConnected());
    // EXPECT_GE(0, …) accepts either 0 (end of stream) or -1 as the sign that the client has
    // closed.
    EXPECT_GE(0, ::read(peer, buffer, sizeof(buffer))); // the daemon sees the close
}

TEST_F(NamedPipeTest, FailedConnectRecordsTheReasonAndPrintsIt)
{
    // A socket that is bound but not listening refuses connections, which gives the "Connection
    // refused" row.
    Listener deaf(socketPath(), false);
    ASSERT_TRUE(deaf.bound);

    struct Case { QByteArray path; const char* reason; };
    const Case cases[] = {
        {QFile::encodeName(dir.filePath("missing.sock")), "No such file or directory"},
        {socketPath(), "Connection refused"},
        {pathOfLength(108), "File name too long"},
        {pathOfLength(120), "File name too long"},
    };
    for (const Case& c : cases) {
        TestPipe pipe(c.path.constData());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(pipe.connect(1000)) << c.path.constData();
        // reportConnectFailure sets errno to the recorded number, and perror prints "ERROR: "
        // followed by its text.
        EXPECT_EQ(std::string("ERROR: ") + c.reason + "\n", testing::internal::GetCapturedStderr());
        EXPECT_FALSE(pipe.isConnected());
        EXPECT_EQ(YNP_CONNECT_ERROR, pipe.getLastError());
        EXPECT_EQ(QString(c.reason), pipe.getLastErrorString());
        EXPECT_EQ(c.path, QByteArray(pipe.getPipePath()));
    }
}

TEST_F(NamedPipeTest, ConnectFailureIsForgottenOnceConnected)
{
    TestPipe pipe(socketPath().constData());
    testing::internal::CaptureStderr();
    // No listener exists yet, so this connect fails; the captured error output is thrown away.
    ASSERT_FALSE(pipe.connect(0));
    testing::internal::GetCapturedStderr();
    Listener daemon(socketPath());
    ASSERT_TRUE(pipe.connect(0));
    EXPECT_EQ(YNP_OK, pipe.getLastError());
    // A successful connect clears both the code and the text of the earlier failure.
    EXPECT_TRUE(pipe.getLastErrorString().isEmpty());
}

TEST_F(NamedPipeTest, LongestPathThatFitsConnects)
{
    // 107 bytes plus the NUL fill a 108-byte sun_path exactly.
    const QByteArray path = pathOfLength(107);
    Listener daemon(path);
    ASSERT_TRUE(daemon.bound);
    TestPipe pipe(path.constData());
    EXPECT_TRUE(pipe.connect(0));
    EXPECT_NE(-1, daemon.accept());
}

TEST_F(NamedPipeTest, ReadTimesOutOnASilentPeer)
{
    connectClient();
    char buffer[8];
    size_t count = 99;
    // A timed-out read leaves *dataRead untouched, so count keeps its 99.
    EXPECT_FALSE(client->read(buffer, sizeof(buffer), &count, 300));
    EXPECT_EQ(YNP_TIMEOUT, client->getLastError());
    // The time-out is recorded with ETIMEDOUT's description.
    EXPECT_EQ(QString("Connection timed out"), client->getLastErrorString());
    EXPECT_EQ(99u, count);
    EXPECT_TRUE(client->isConnected()); // the caller decides whether to disconnect
}

TEST_F(NamedPipeTest, WriteTimesOutWhileThePeerReadsNothing)
{
    connectClient();
    ::fcntl(client->handle(), F_SETFL, O_NONBLOCK);
    const std::vector<char> block(65536, 'x');
    while (::send(client->handle(), block.data(), block.size(), MSG_DONTWAIT) > 0) {
    }
    size_t count = 0;
    EXPECT_FALSE(client->write("x", 1, &count, 300));
    EXPECT_EQ(YNP_TIMEOUT, client->getLastError());
}

TEST_F(NamedPipeTest, ZeroTimeToLiveWaitsWithoutLimit)
{
    connectClient();
    std::thread lateDaemon([this] {
        // The delay outlasts a second, so the read really has to wait rather than finding data at
        // once.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        (void)::write(peer, "late", 4);
    });
    char buffer[8];
    size_t count = 0;
    EXPECT_TRUE(client->read(buffer, sizeof(buffer), &count, 0));
    EXPECT_EQ(4u, count);
    lateDaemon.join();
}

TEST_F(NamedPipeTest, EndOfStreamIsConnectionClosed)
{
    connectClient();
    // The daemon closes in an orderly way: read gets 0 bytes, which is recorded as
    // YNP_CONNECTION_CLOSED.
    listener->closePeer();
    char buffer[8];
    size_t count = 0;
    EXPECT_FALSE(client->read(buffer, sizeof(buffer), &count, 1000));
    EXPECT_EQ(YNP_CONNECTION_CLOSED, client->getLastError());
    EXPECT_EQ(QString("Connection closed by peer"), client->getLastErrorString());
}

TEST_F(NamedPipeTest, PeerThatClosesWithoutReadingGivesAReadError)
{
    int ends[2];
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends));
    TestPipe pipe("unused");
    pipe.adopt(ends[0]);
    size_t count = 0;
    ASSERT_TRUE(pipe.write("request", 7, &count, 1000));
    ::close(ends[1]); // the request was never read: the connection is reset
    char buffer[8];
    // Closing with unread data resets the connection rather than ending it in an orderly way, so
    // read fails with ECONNRESET instead of reporting end of stream.
    EXPECT_FALSE(pipe.read(buffer, sizeof(buffer), &count, 1000));
    EXPECT_EQ(YNP_READ_ERROR, pipe.getLastError());
    EXPECT_EQ(QString("Connection reset by peer"), pipe.getLastErrorString());
}

TEST_F(NamedPipeTest, WriteToAClosedPeerFailsWithoutKillingTheProcess)
{
    connectClient();
    listener->closePeer();
    size_t count = 0;
    EXPECT_FALSE(client->write("x", 1, &count, 1000)); // SIGPIPE would end the test here
    EXPECT_EQ(YNP_WRITE_ERROR, client->getLastError());
    // The failure is recorded with EPIPE's description.
    EXPECT_EQ(QString("Broken pipe"), client->getLastErrorString());
}

TEST_F(NamedPipeTest, UnconnectedObjectKeepsThePreviousError)
{
    connectClient();
    char buffer[8];
    size_t count = 0;
    // This leaves a YNP_TIMEOUT record from the live connection.
    ASSERT_FALSE(client->read(buffer, sizeof(buffer), &count, 100));
    client->disconnect();

    // With no descriptor, both calls fail but leave the earlier time-out record as it was.
    EXPECT_FALSE(client->read(buffer, sizeof(buffer), &count, 100));
    EXPECT_FALSE(client->write("x", 1, &count, 100));
    EXPECT_EQ(YNP_TIMEOUT, client->getLastError());
    EXPECT_EQ(QString("Connection timed out"), client->getLastErrorString());
}

TEST_F(NamedPipeTest, WriteSendsOnceAndReportsAPartialCount)
{
    int ends[2];
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends));
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK); // lets the one send stop where the buffer is full
    TestPipe pipe("unused");
    pipe.adopt(ends[0]);
    const std::vector<char> data(8 * 1024 * 1024, 'x');
    size_t count = 0;
    // One send into a non-blocking socket takes only what fits the buffer; write still succeeds,
    // with the smaller count.
    EXPECT_TRUE(pipe.write(data.data(), data.size(), &count, 1000));
    EXPECT_GT(count, 0u);
    EXPECT_LT(count, data.size());
    ::close(ends[1]);
}

TEST_F(NamedPipeTest, WriteLargerThanTheBufferSendsAllOnABlockingDescriptor)
{
    int ends[2];
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends));
    TestPipe pipe("unused");
    pipe.adopt(ends[0]);
    const std::vector<char> data(8 * 1024 * 1024, 'x');
    size_t drained = 0;
    std::thread reader([&drained, peer = ends[1]] {
        std::vector<char> buffer(64 * 1024);
        ssize_t received;
        while ((received = ::read(peer, buffer.data(), buffer.size())) > 0)
            drained += size_t(received);
    });
    size_t count = 0;
    // On a blocking descriptor, the single send waits until the reader has drained enough for all
    // 8 MiB to go.
    EXPECT_TRUE(pipe.write(data.data(), data.size(), &count, 1000));
    EXPECT_EQ(data.size(), count);
    // Closing the client end makes the reader's read return 0, so the thread ends.
    pipe.disconnect();
    reader.join();
    EXPECT_EQ(data.size(), drained);
    ::close(ends[1]);
}

TEST_F(NamedPipeTest, DescriptorsAbove1024Work)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // The soft limit is raised to 1100 where the hard limit allows it; if it still falls short,
    // the test is skipped.
    if (limit.rlim_cur < 1100) {
        limit.rlim_cur = std::min<rlim_t>(1100, limit.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < 1100)
        GTEST_SKIP() << "the process may not open 1100 files";

    // Occupy every descriptor up to 1030, then free the last one for the client's socket.
    std::vector<int> fillers{::open("/dev/null", O_RDONLY)};
    // dup takes the lowest free number, so the fillers climb to 1030. Once 1030 is closed, the
    // listener, client and accepted sockets get numbers from 1030 up, past select's FD_SETSIZE of
    // 1024.
    while (fillers.back() != -1 && fillers.back() < 1030)
        fillers.push_back(::dup(fillers.front()));
    ASSERT_EQ(1030, fillers.back());
    ::close(fillers.back());
    fillers.pop_back();

    connectClient();
    EXPECT_GT(client->handle(), 1024);
    size_t count = 0;
    ASSERT_TRUE(client->write("ping", 4, &count, 1000));
    ASSERT_EQ(4, ::write(peer, "pong", 4));
    char buffer[4];
    EXPECT_TRUE(client->read(buffer, sizeof(buffer), &count, 1000));
    EXPECT_EQ(4u, count);
    // The next read finds nothing and must time out, which shows that waiting works on a
    // descriptor this high.
    EXPECT_FALSE(client->read(buffer, sizeof(buffer), &count, 100));
    EXPECT_EQ(YNP_TIMEOUT, client->getLastError());

    for (int fd : fillers)
        ::close(fd);
}

} // namespace
