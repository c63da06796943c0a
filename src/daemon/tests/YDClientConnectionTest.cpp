/*
 * Tests YDClientConnection over a Unix socket pair: the connection gets the non-blocking end, and
 * the fixture keeps the blocking end as the client. Requests are frames of a decimal length, a
 * colon and the payload; readRequest reports INCOMPLETE until a whole frame is in. sendAnswer and
 * continueSending report BLOCKED until the framed answer is out, and drain and continueDraining
 * read away later bytes until the client closes.
 */
#include "YDClientConnection.h"

#include "YDWireContract.h"
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The daemon's end of a socket pair, made non-blocking, as a connection; the other end,
// blocking, as the client.
class ConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
        // Non-blocking, so readRequest returns INCOMPLETE instead of waiting when no bytes are
        // there.
        ASSERT_EQ(0, ::fcntl(fds[0], F_SETFL, O_NONBLOCK));
        _client = fds[1];
        _connection = std::make_unique<YDClientConnection>(fds[0]);
    }
    void TearDown() override
    {
        _connection.reset();
        // _client is -1 after closeClient, so the descriptor is not closed twice.
        if (_client >= 0)
            ::close(_client);
    }

    void send(const QByteArray& bytes) { ASSERT_EQ(bytes.size(), ::write(_client, bytes.constData(), bytes.size())); }
    // Sends the bytes and reads a request.
    YDClientConnection::Outcome outcomeOf(const QByteArray& bytes)
    {
        send(bytes);
        return _connection->readRequest();
    }
    void closeClient()
    {
        ::close(_client);
        _client = -1;
    }
    // What the client receives until the daemon's end is closed.
    QByteArray readAnswer()
    {
        QByteArray answer;
        char buffer[4096];
        for (;;) {
            pollfd readable = {_client, POLLIN, 0};
            ::poll(&readable, 1, 5000);
            const ssize_t got = ::read(_client, buffer, sizeof buffer);
            if (got <= 0)
                return answer;
            answer.append(buffer, got);
        }
    }
    // Waits until the daemon's end can take more of the answer.
    void waitUntilWritable()
    {
        pollfd writable = {_connection->descriptor(), POLLOUT, 0};
        ASSERT_EQ(1, ::poll(&writable, 1, 5000));
    }

    int _client = -1;
    std::unique_ptr<YDClientConnection> _connection;
};

} // namespace

TEST_F(ConnectionTest, ReadsOneFrameWhateverTheChunks)
{
    // The frame declares 19 bytes, split across writes: "1", then "9:" with the first 6 payload
    // bytes, then the last 13.
    EXPECT_EQ(YDClientConnection::INCOMPLETE, _connection->readRequest());
    EXPECT_EQ(YDClientConnection::INCOMPLETE, outcomeOf("1"));
    EXPECT_EQ(YDClientConnection::INCOMPLETE, outcomeOf("9:{\"cmd\""));
    EXPECT_EQ(YDClientConnection::REQUEST, outcomeOf(":\"getStatus\"}"));
    EXPECT_EQ("{\"cmd\":\"getStatus\"}", _connection->payload());
    EXPECT_FALSE(_connection->mayHoldUnreadBytes());
}

TEST_F(ConnectionTest, ReadsAFrameLargerThanOneRead)
{
    const QByteArray payload(300 * 1000, 'x');
    // 300000 payload bytes take several reads. The whole frame is written by a blocking write on
    // its own thread while this loop polls and reads.
    std::thread client([&] { send(YDWireContract::frame(payload)); });
    YDClientConnection::Outcome outcome;
    while ((outcome = _connection->readRequest()) == YDClientConnection::INCOMPLETE) {
        pollfd readable = {_connection->descriptor(), POLLIN, 0};
        ASSERT_EQ(1, ::poll(&readable, 1, 5000));
    }
    client.join();
    EXPECT_EQ(YDClientConnection::REQUEST, outcome);
    EXPECT_EQ(payload, _connection->payload());
    EXPECT_FALSE(_connection->mayHoldUnreadBytes());
}

TEST_F(ConnectionTest, BytesBeyondTheRequestAreNoticedAndIgnored)
{
    // The bytes after the two-byte payload are left unread, and mayHoldUnreadBytes reports that.
    EXPECT_EQ(YDClientConnection::REQUEST, outcomeOf("2:{}trailing"));
    EXPECT_EQ("{}", _connection->payload());
    EXPECT_TRUE(_connection->mayHoldUnreadBytes());
}

TEST_F(ConnectionTest, AnswersAreFramedAndTheConnectionEndsAfterThem)
{
    ASSERT_EQ(YDClientConnection::REQUEST, outcomeOf("2:{}"));
    EXPECT_EQ(YDClientConnection::DONE, _connection->sendAnswer("{\"status\":1}"));
    _connection.reset();
    // 12 is the byte count of {"status":1}; readAnswer reads to end of file, which comes only once
    // the connection is reset.
    EXPECT_EQ("12:{\"status\":1}", readAnswer());
}

TEST_F(ConnectionTest, AnAnswerLargerThanTheSocketTakesIsSentInParts)
{
    ASSERT_EQ(YDClientConnection::REQUEST, outcomeOf("2:{}"));
    // 4 << 20 is 4194304 bytes; while the socket has no room, sendAnswer and continueSending
    // return BLOCKED and the loop waits for writability.
    const QByteArray answer(4 << 20, 'a');
    QByteArray received;
    std::thread client([&] { received = readAnswer(); });
    YDClientConnection::Progress progress = _connection->sendAnswer(answer);
    while (progress == YDClientConnection::BLOCKED) {
        waitUntilWritable();
        progress = _connection->continueSending();
    }
    EXPECT_EQ(YDClientConnection::DONE, progress);
    _connection.reset();
    client.join();
    EXPECT_EQ(YDWireContract::frame(answer), received);
}

TEST_F(ConnectionTest, DrainingEndsWhenTheClientClosesItsEnd)
{
    ASSERT_EQ(YDClientConnection::REQUEST, outcomeOf("2:{}trailing"));
    ASSERT_EQ(YDClientConnection::DONE, _connection->sendAnswer("{}"));
    // Draining reports BLOCKED while the client's end stays open.
    EXPECT_EQ(YDClientConnection::BLOCKED, _connection->drain());
    // The drain ended sending, so the client sees the whole answer while its end is open.
    EXPECT_EQ("2:{}", readAnswer());
    send("more");
    EXPECT_EQ(YDClientConnection::BLOCKED, _connection->continueDraining());
    closeClient();
    // Once the client closes, draining reports DONE.
    EXPECT_EQ(YDClientConnection::DONE, _connection->continueDraining());
}

TEST_F(ConnectionTest, FramesThatAreNoFramesAreRefusedEarly)
{
    const struct {
        QByteArray bytes;
        const char* problem;
    } cases[] = {
        {"{\"cmd\":\"getStatus\"}", "does not start with its length"},
        {"\x8f\x01\xff garbage", "does not start with its length"},
        {"12x:{}", "does not start with its length"},
        {"-5:{}", "does not start with its length"},
        {":{}", "declares no length"},
        {"0:", "declares no length"},
        {"1048577:{", "declares 1048577 bytes; at most 1048576 are accepted"},
        {"99999999999", "declares more than 1048576 bytes"}, // no colon needed to know
    };
    for (const auto& c : cases) {
        // Each case gets a fresh socket pair, so no case reads bytes left by another.
        TearDown();
        SetUp();
        EXPECT_EQ(YDClientConnection::BAD_FRAME, outcomeOf(c.bytes)) << c.bytes.constData();
        EXPECT_TRUE(_connection->errorString().contains(c.problem)) << _connection->errorString().toStdString();
        EXPECT_EQ(YD_ERROR_INVALID_PARAMETER, _connection->errorCode());
        // After a refusal the rest of the sent bytes stay unread.
        EXPECT_TRUE(_connection->mayHoldUnreadBytes());
    }
}

TEST_F(ConnectionTest, AClientThatLeavesEarlyEndsTheRead)
{
    send("100:{\"cmd\"");
    closeClient();
    // The first read takes what arrived; the end shows once the socket is readable again.
    EXPECT_EQ(YDClientConnection::INCOMPLETE, _connection->readRequest());
    EXPECT_EQ(YDClientConnection::CLOSED, _connection->readRequest());
}

TEST_F(ConnectionTest, AnAnswerToAClientThatLeftFailsWithoutASignal)
{
    ASSERT_EQ(YDClientConnection::REQUEST, outcomeOf("2:{}"));
    closeClient();
    // The write to a closed peer reports FAILED, and the test process keeps running rather than
    // being ended by SIGPIPE.
    EXPECT_EQ(YDClientConnection::FAILED, _connection->sendAnswer(QByteArray(1 << 20, 'x')));
}
