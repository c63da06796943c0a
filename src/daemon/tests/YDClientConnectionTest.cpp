#include "YDClientConnection.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The daemon's end of a socket pair as a connection, the other end as the client.
class ConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
        ASSERT_EQ(0, ::pipe(_stop));
        _client = fds[1];
        _connection = std::make_unique<YDClientConnection>(fds[0], _stop[0], 500ms);
    }
    void TearDown() override
    {
        _connection.reset();
        if (_client >= 0)
            ::close(_client);
        ::close(_stop[0]);
        ::close(_stop[1]);
    }

    void send(const QByteArray& bytes) { ASSERT_EQ(bytes.size(), ::write(_client, bytes.constData(), bytes.size())); }
    // Sends the bytes and reads a request; the payload is kept in _payload.
    YDClientConnection::Outcome outcomeOf(const QByteArray& bytes)
    {
        send(bytes);
        return _connection->readRequest(&_payload);
    }
    void stop() { ASSERT_EQ(1, ::write(_stop[1], "s", 1)); }
    void closeClient()
    {
        ::close(_client);
        _client = -1;
    }
    QByteArray readAnswer()
    {
        QByteArray answer;
        char buffer[256];
        ssize_t got;
        while ((got = ::read(_client, buffer, sizeof buffer)) > 0)
            answer.append(buffer, got);
        return answer;
    }

    int _client = -1;
    int _stop[2];
    std::unique_ptr<YDClientConnection> _connection;
    QByteArray _payload;
};

} // namespace

TEST_F(ConnectionTest, ReadsOneFrameWhateverTheChunksAndIgnoresWhatFollows)
{
    std::thread client([this] {
        for (const char* piece : {"1", "9:{\"cmd\"", ":\"getStatus\"}", "trailing"}) {
            send(piece);
            std::this_thread::sleep_for(20ms);
        }
    });
    QByteArray payload;
    EXPECT_EQ(YDClientConnection::REQUEST, _connection->readRequest(&payload));
    client.join();
    EXPECT_EQ("{\"cmd\":\"getStatus\"}", payload);
}

TEST_F(ConnectionTest, AnswersAreFramedAndTheConnectionEndsAfterThem)
{
    ASSERT_EQ(YDClientConnection::REQUEST, outcomeOf("2:{}"));
    EXPECT_TRUE(_connection->sendAnswer("{\"status\":1}"));
    _connection->finish();
    EXPECT_EQ("12:{\"status\":1}", readAnswer());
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
        TearDown();
        SetUp();
        EXPECT_EQ(YDClientConnection::BAD_FRAME, outcomeOf(c.bytes)) << c.bytes.constData();
        EXPECT_TRUE(_connection->problem().contains(c.problem)) << _connection->problem().toStdString();
    }
}

TEST_F(ConnectionTest, AClientThatLeavesEarlyEndsTheRead)
{
    send("100:{\"cmd\"");
    closeClient();
    QByteArray payload;
    EXPECT_EQ(YDClientConnection::CLOSED, _connection->readRequest(&payload));
}

TEST_F(ConnectionTest, ARequestThatNeverCompletesTimesOut)
{
    EXPECT_EQ(YDClientConnection::TIMED_OUT, outcomeOf("10:{"));
}

TEST_F(ConnectionTest, StoppingEndsAWaitingRead)
{
    stop();
    EXPECT_EQ(YDClientConnection::STOPPED, _connection->readRequest(&_payload));
}

TEST_F(ConnectionTest, AnAnswerIsStillSentWhileStopping)
{
    ASSERT_EQ(YDClientConnection::REQUEST, outcomeOf("2:{}"));
    stop();
    EXPECT_TRUE(_connection->sendAnswer("{}"));
    _connection->finish();
    EXPECT_EQ("2:{}", readAnswer());
}

TEST_F(ConnectionTest, AnAnswerToAClientThatLeftFailsWithoutASignal)
{
    ASSERT_EQ(YDClientConnection::REQUEST, outcomeOf("2:{}"));
    closeClient();
    EXPECT_FALSE(_connection->sendAnswer(QByteArray(1 << 20, 'x')));
}
