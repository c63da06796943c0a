#include "FakeDaemon.h"
#include "LogCapture.h"
#include "YDExtProtocol.h"
#include "YDLocalRequestConnection.h"
#include "YDTcpRequestConnection.h"

#include <QElapsedTimer>

#include <cerrno>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>

namespace {

// A connection that hands out a scripted first chunk and rest, and keeps what it was
// given, to see exactly how the protocol uses a connection.
class ScriptedConnection : public YDRequestConnection
{
public:
    explicit ScriptedConnection(YD_ERROR_CODE transportCode = YD_ERROR_NETWORK_ERR) : YDRequestConnection(1000, "")
    {
        setErrorCode(transportCode);
        setErrorString("transport text");
    }

    bool connect() override { return true; }
    void disconnect() override {}
    qint64 write(const QByteArray& data) override
    {
        written += data;
        return writeResult < 0 && writeResult != -1 ? data.size() : writeResult;
    }
    qint64 read(char* data, qint64 totalDataLength) override
    {
        readCalls << totalDataLength;
        const qint64 count = qMin<qint64>(totalDataLength, rest.size());
        std::memcpy(data, rest.constData(), size_t(count));
        return count;
    }
    QByteArray readAll() override { return firstChunk; }
    bool waitForReadyRead(int) override { return true; }
    bool isValid() const override { return true; }
    QString failureText() const override { return errorString(); }

    qint64 writeResult = -2; // -2: all of it
    QByteArray written;
    QByteArray firstChunk;
    QByteArray rest;
    QList<qint64> readCalls;
};

class ExtProtocol : public ::testing::Test
{
protected:
    YDExtProtocol protocol;
};

TEST_F(ExtProtocol, RequestPayloadBytes)
{
    struct Case { const char* command; ProtocolRequestArgsList args; QByteArray framed; };
    const Case cases[] = {
        {"getStatus", {}, "19:{\"cmd\":\"getStatus\"}"},
        {"x", {{"k1", "\"abc\""}, {"k2", "5"}}, "29:{\"cmd\":\"x\",\"k1\":\"abc\",\"k2\":5}"},
        {"getProductById", {{"productId", "\"/shop\""}}, "44:{\"cmd\":\"getProductById\",\"productId\":\"/shop\"}"},
        // Keys and values travel as Latin-1; what Latin-1 cannot hold becomes "?".
        {"y", {{QString::fromUtf8("k\xc3\xa9"), QString::fromUtf8("\"\xe4\xb8\xad\"")}},
         "20:{\"cmd\":\"y\",\"k\xe9\":\"?\"}"},
    };
    for (const Case& c : cases) {
        ScriptedConnection connection;
        connection.firstChunk = "2:{}";
        EXPECT_EQ(QByteArray("{}"), protocol.processRequest(&connection, c.command, c.args));
        EXPECT_EQ(c.framed, connection.written);
    }
}

TEST_F(ExtProtocol, RestOfTheAnswerIsReadWithOneCall)
{
    LogCapture log;
    ScriptedConnection connection;
    const QByteArray payload = "{\"status\":true,\"data\":\"" + QByteArray(75, 'd') + "\"}";
    ASSERT_EQ(100, payload.size());
    connection.firstChunk = "100:" + payload.left(40);
    connection.rest = payload.mid(40);
    EXPECT_EQ(payload, protocol.processRequest(&connection, "getStatus", {}));
    EXPECT_EQ(QList<qint64>{60}, connection.readCalls);
    EXPECT_TRUE(log.hasLine("DBG3", "Request sent to daemon: 19:{\"cmd\":\"getStatus\"}"));
}

// A short write fails with the connection's code; a connection that names no failure of
// its own (a short write without a transport error) gives YD_ERROR_UNKNOWN.
struct TransportCodeCase { YD_ERROR_CODE connection; YD_ERROR_CODE raised; };
const TransportCodeCase TRANSPORT_CODE_CASES[] = {
    {YD_ERROR_NETWORK_ERR, YD_ERROR_NETWORK_ERR},
    {YD_ERROR_TIMEOUT, YD_ERROR_TIMEOUT},
    {YD_ERROR_NO_ERROR, YD_ERROR_UNKNOWN},
};

TEST_F(ExtProtocol, ShortWriteFailsWithTheTransportsCode)
{
    for (const TransportCodeCase& c : TRANSPORT_CODE_CASES) {
        LogCapture log;
        ScriptedConnection connection(c.connection);
        connection.writeResult = 7;
        YDExtProtocol exchange;
        EXPECT_TRUE(exchange.processRequest(&connection, "getStatus", {}).isNull());
        EXPECT_EQ(c.raised, exchange.errorCode()) << c.connection;
        EXPECT_EQ(QString("Unable to send getStatus request to the Yarl Deployment server. transport text."),
                  exchange.errorString());
        EXPECT_TRUE(log.hasLine("ERROR", "Written only 7 out of 22 bytes of message to YD server. transport text"));
        EXPECT_TRUE(connection.readCalls.isEmpty());
    }
}

// A rest that stops short is a network error, unless the transport timed out.
TEST_F(ExtProtocol, ShortReadOfTheRestIsLogged)
{
    for (const TransportCodeCase& c : TRANSPORT_CODE_CASES) {
        LogCapture log;
        ScriptedConnection connection(c.connection);
        connection.firstChunk = "10:abc";
        connection.rest = "de";
        YDExtProtocol exchange;
        EXPECT_TRUE(exchange.processRequest(&connection, "remove", {}).isNull());
        EXPECT_EQ(c.connection == YD_ERROR_TIMEOUT ? YD_ERROR_TIMEOUT : YD_ERROR_NETWORK_ERR, exchange.errorCode())
            << c.connection;
        EXPECT_EQ(QString("Bad response from Yarl Deployment server to a remove request. The answer is shorter than "
                          "the 10 bytes its length prefix declares: transport text."),
                  exchange.errorString());
        EXPECT_TRUE(
            log.hasLine("ERROR", "Error while reading message from server. Read 2  out of 7 bytes. transport text"));
    }
}

// The caller's room is checked against the declared length before the rest is read or
// anything allocated for it.
TEST_F(ExtProtocol, AnswerBeyondTheCallersRoomIsRefusedUnread)
{
    struct Case { qint64 room; bool taken; };
    const Case cases[] = {{100, true}, {99, false}, {0, false}, {-5, false}};
    for (const Case& c : cases) {
        LogCapture log;
        ScriptedConnection connection;
        connection.firstChunk = "100:" + QByteArray(40, 'a');
        connection.rest = QByteArray(60, 'b');
        YDExtProtocol exchange;
        const QByteArray answer = exchange.processRequest(&connection, "getProducts", {}, c.room);
        EXPECT_EQ(c.taken, !answer.isNull()) << c.room;
        if (c.taken) {
            EXPECT_EQ(100, answer.size());
            continue;
        }
        EXPECT_TRUE(connection.readCalls.isEmpty());
        EXPECT_EQ(YD_ERROR_UNKNOWN, exchange.errorCode());
        const QString reason = QString("An answer of 100 bytes does not fit into the %1 bytes that the script's "
                                       "memory_limit leaves for it").arg(qMax<qint64>(c.room, 0));
        EXPECT_EQ("Bad response from Yarl Deployment server to a getProducts request. " + reason + ".",
                  exchange.errorString());
        EXPECT_TRUE(log.hasLine("ERROR", (reason + ".").toUtf8()));
    }
}

TEST_F(ExtProtocol, FailureOutlivesALaterSuccessAndANewProtocolStartsAfresh)
{
    EXPECT_EQ(YD_ERROR_NO_ERROR, protocol.errorCode());
    EXPECT_TRUE(protocol.errorString().isEmpty());
    ScriptedConnection failing;
    ASSERT_TRUE(protocol.processRequest(&failing, "getStatus", {}).isNull());
    const QString failure = protocol.errorString();
    ScriptedConnection working;
    working.firstChunk = "2:{}";
    ASSERT_EQ(QByteArray("{}"), protocol.processRequest(&working, "getStatus", {}));
    EXPECT_EQ(failure, protocol.errorString());
    EXPECT_EQ(YD_ERROR_SERVER_ERR, protocol.errorCode());

    YDExtProtocol fresh;
    EXPECT_EQ(YD_ERROR_NO_ERROR, fresh.errorCode());
    EXPECT_TRUE(fresh.errorString().isEmpty());
}

// What each failure gives a script is tested through real connections (RequestConnectionTest
// and DaemonAnswer below). Whatever failure the socket records, with whatever error number,
// it never reads as success, nor as a code that blames the request, the daemon or a file.
TEST(ErrorCodeMapping, NoTransportFailureReadsAsSuccess)
{
    const QList<YD_ERROR_CODE> transportCodes{YD_ERROR_UNKNOWN, YD_ERROR_NETWORK_ERR, YD_ERROR_TIMEOUT};
    for (int failure = YNP_TIMEOUT; failure <= YNP_UNKNOWN; ++failure) {
        for (int number : {0, EPIPE, ECONNRESET, ECONNREFUSED, ETIMEDOUT, ENOENT, EACCES}) {
            const YD_ERROR_CODE code = YDRequestConnection::errorCodeFor(YNP_ERROR(failure), number);
            EXPECT_TRUE(transportCodes.contains(code)) << failure << " " << number;
        }
    }
    EXPECT_EQ(YD_ERROR_NO_ERROR, YDRequestConnection::errorCodeFor(YNP_OK, 0));
}

enum Kind { LOCAL, TCP };

struct AnswerCase
{
    const char* name;
    const char* answers;
    QByteArray response;                  // null: the exchange fails
    YD_ERROR_CODE code;                   // when it fails, the same on both kinds
    const char* logLine;                  // a line the failure leaves
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

const AnswerCase ANSWER_CASES[] = {
    {"OneChunk", R"([[{"frame": "{\"status\":true}"}]])", "{\"status\":true}", YD_ERROR_NO_ERROR, nullptr},
    {"SeveralChunks", R"([[{"frame": "{\"status\":true}", "split": [4, 9, 12], "pause": 150}]])",
     "{\"status\":true}", YD_ERROR_NO_ERROR, nullptr},
    {"Delayed", R"([[{"sleep": 300}, {"frame": "{}"}]])", "{}", YD_ERROR_NO_ERROR, nullptr},
    {"PrefixSplitOverTwoReads", R"([[{"raw": "1"}, {"sleep": 200}, {"raw": "5:{\"status\":true}"}]])",
     "{\"status\":true}", YD_ERROR_NO_ERROR, nullptr},
    {"PrefixSplitDigitByDigit", R"([[{"frame": "{\"status\":true}", "split": [1, 2], "pause": 150}]])",
     "{\"status\":true}", YD_ERROR_NO_ERROR, nullptr},
    {"LongerThanDeclared", R"([[{"raw": "2:{}xyz"}]])", QByteArray(), YD_ERROR_NETWORK_ERR,
     "ERROR] The answer is longer than the 2 bytes its length prefix declares."},
    {"NonNumericLength", R"([[{"raw": "abc:{\"a\":1}"}]])", QByteArray(), YD_ERROR_NETWORK_ERR,
     "ERROR] The length prefix of the answer is not a decimal number."},
    {"NegativeLength", R"([[{"raw": "-5:{\"status\":1}"}]])", QByteArray(), YD_ERROR_NETWORK_ERR,
     "ERROR] The length prefix of the answer is not a decimal number."},
    {"SignedLength", R"([[{"raw": "+2:{}"}]])", QByteArray(), YD_ERROR_NETWORK_ERR,
     "ERROR] The length prefix of the answer is not a decimal number."},
    {"BlankInLength", R"([[{"raw": " 2:{}"}]])", QByteArray(), YD_ERROR_NETWORK_ERR,
     "ERROR] The length prefix of the answer is not a decimal number."},
    {"EmptyLength", R"([[{"raw": ":{}"}]])", QByteArray(), YD_ERROR_NETWORK_ERR,
     "ERROR] The length prefix of the answer is not a decimal number."},
    {"LengthBeyond32Bits", R"([[{"raw": "4294967298:{}"}]])", QByteArray(), YD_ERROR_NETWORK_ERR,
     "ERROR] The length prefix of the answer exceeds the limit of 2147483647 bytes."},
    {"LengthOfTwentyDigits", R"([[{"raw": "99999999999999999999:{}"}]])", QByteArray(),
     YD_ERROR_NETWORK_ERR, "ERROR] The length prefix of the answer exceeds the limit of 2147483647 bytes."},
    {"ShorterThanDeclaredThenClosed", R"([[{"raw": "100:{\"status\""}]])", QByteArray(),
     YD_ERROR_NETWORK_ERR, "ERROR] Error while reading message from server. Read -1  out of 91 bytes."},
    {"ShorterThanDeclaredThenSilent", R"([[{"raw": "100:{\"status\""}, {"hold": true}]])", QByteArray(),
     YD_ERROR_TIMEOUT, "ERROR] Error while reading message from server. Read -1  out of 91 bytes."},
    {"NoColon", R"([[{"raw": "12345"}]])", QByteArray(), YD_ERROR_SERVER_ERR,
     "ERROR] Response from server did not contain the size of the message. Was  12345 . "},
    {"Nothing", "[[]]", QByteArray(), YD_ERROR_SERVER_ERR,
     "WARNING] Response from YD server was empty. "},
    {"EmptyPayload", R"([[{"raw": "0:"}]])", QByteArray(), YD_ERROR_SERVER_ERR,
     "WARNING] Response from YD server was empty. "},
};

// A case run against a real daemon on each kind of socket, named by kind and case.
template <typename Case>
class OnBothKinds : public ::testing::TestWithParam<std::tuple<Kind, Case>>
{
public:
    static std::string nameOf(const ::testing::TestParamInfo<std::tuple<Kind, Case>>& info)
    {
        return std::string(std::get<0>(info.param) == LOCAL ? "Local" : "Tcp") + std::get<1>(info.param).name;
    }

protected:
    const Case& theCase() const { return std::get<1>(this->GetParam()); }
    bool startDaemon()
    {
        const char* answers = theCase().answers;
        return std::get<0>(this->GetParam()) == LOCAL ? daemon.startUnix(answers) : daemon.startTcp(answers);
    }
    std::unique_ptr<YDRequestConnection> connectionToTheDaemon(long timeout) const
    {
        return std::unique_ptr<YDRequestConnection>(
            YDRequestConnection::createConnection(daemon.binding(), timeout, QByteArray()));
    }
    FakeDaemon daemon;
};

// Answers of a real daemon on both kinds of socket.
using DaemonAnswer = OnBothKinds<AnswerCase>;

TEST_P(DaemonAnswer, IsReturnedOrFailsWithItsCode)
{
    const AnswerCase& c = theCase();
    ASSERT_TRUE(startDaemon());
    LogCapture log;
    std::unique_ptr<YDRequestConnection> connection = connectionToTheDaemon(1500);
    ASSERT_TRUE(connection->connect());

    YDExtProtocol protocol;
    const QByteArray response = protocol.processRequest(connection.get(), "getStatus", {});
    connection->disconnect();

    EXPECT_EQ(QList<QByteArray>{"19:{\"cmd\":\"getStatus\"}"}, daemon.requests());
    EXPECT_EQ(c.response, response);
    EXPECT_EQ(c.response.isNull(), response.isNull());
    if (!c.response.isNull())
        return;
    EXPECT_EQ(c.code, protocol.errorCode());
    EXPECT_TRUE(protocol.errorString().startsWith(
        "Bad response from Yarl Deployment server to a getStatus request. "));
    EXPECT_TRUE(log.contents().contains(c.logLine)) << log.contents().constData();
}

INSTANTIATE_TEST_SUITE_P(Protocol, DaemonAnswer,
                         ::testing::Combine(::testing::Values(LOCAL, TCP), ::testing::ValuesIn(ANSWER_CASES)),
                         DaemonAnswer::nameOf);

// The time limits are the same on both kinds of socket: each wait for the daemon lasts at
// most the time-out (500 ms here), the whole exchange at most EXCHANGE_TIMEOUTS of them.
struct TimingCase
{
    const char* name;
    const char* answers;
    YD_ERROR_CODE code; // YD_ERROR_NO_ERROR: the answer arrives whole
    qint64 atLeastMs;   // the exchange ends no sooner than this
    qint64 atMostMs;    // nor later than this
};

void PrintTo(const TimingCase& c, std::ostream* os)
{
    *os << c.name;
}

const long TIMING_TIMEOUT_MS = 500;
const qint64 EXCHANGE_LIMIT_MS = TIMING_TIMEOUT_MS * YDRequestConnection::EXCHANGE_TIMEOUTS;

const TimingCase TIMING_CASES[] = {
    // Nothing at all within the time-out: no answer.
    {"SilentPeer", R"([[{"hold": true}]])", YD_ERROR_SERVER_ERR, TIMING_TIMEOUT_MS - 50, TIMING_TIMEOUT_MS + 1000},
    // Each piece comes within one wait, and all within the exchange's limit.
    {"PiecesApartWithinEachWait", R"([[{"frame": "{\"status\":true}", "split": [2, 6, 12], "pause": 350}]])",
     YD_ERROR_NO_ERROR, 1000, EXCHANGE_LIMIT_MS},
    // Each piece comes within one wait, but the whole answer would take longer than the
    // exchange may: one byte after another must not hold the request for ever.
    {"TrickleBeyondTheExchangeLimit",
     R"([[{"frame": "0123456789012345", "split": [3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17], "pause": 300}]])",
     YD_ERROR_TIMEOUT, EXCHANGE_LIMIT_MS - 100, EXCHANGE_LIMIT_MS + 1000},
    // Part of the answer, then a silence longer than one wait.
    {"SilentMidAnswer", R"([[{"raw": "100:{\"status\""}, {"hold": true}]])", YD_ERROR_TIMEOUT,
     TIMING_TIMEOUT_MS - 50, TIMING_TIMEOUT_MS + 1000},
    // Part of the answer, then the connection is torn down.
    {"ResetMidAnswer", R"([[{"raw": "100:{\"status\""}, {"reset": true}]])", YD_ERROR_NETWORK_ERR, 0, 1000},
    // A length beyond what any answer may have is refused before anything else is read.
    {"OversizedDeclaredLength", R"([[{"raw": "99999999999:{}"}, {"hold": true}]])", YD_ERROR_NETWORK_ERR, 0, 1000},
};

using ExchangeTiming = OnBothKinds<TimingCase>;

TEST_P(ExchangeTiming, EndsAsOnTheOtherKindOfSocket)
{
    const TimingCase& c = theCase();
    ASSERT_TRUE(startDaemon());
    std::unique_ptr<YDRequestConnection> connection = connectionToTheDaemon(TIMING_TIMEOUT_MS);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(connection->connect());
    YDExtProtocol protocol;
    const QByteArray response = protocol.processRequest(connection.get(), "getStatus", {});
    const qint64 elapsed = timer.elapsed();
    EXPECT_EQ(c.code == YD_ERROR_NO_ERROR, !response.isNull()) << protocol.errorString().toStdString();
    EXPECT_EQ(c.code, protocol.errorCode()) << protocol.errorString().toStdString();
    EXPECT_GE(elapsed, c.atLeastMs);
    EXPECT_LE(elapsed, c.atMostMs);
}

INSTANTIATE_TEST_SUITE_P(Protocol, ExchangeTiming,
                         ::testing::Combine(::testing::Values(LOCAL, TCP), ::testing::ValuesIn(TIMING_CASES)),
                         ExchangeTiming::nameOf);

TEST(ExtProtocolLocal, WriteToADaemonThatLeftIsANetworkError)
{
    FakeDaemon daemon;
    ASSERT_TRUE(daemon.startUnix(R"([[{"read": false}, {"close": true}]])"));
    std::unique_ptr<YDRequestConnection> connection(
        YDRequestConnection::createConnection(daemon.binding(), 1500, QByteArray()));
    ASSERT_TRUE(connection->connect());
    ASSERT_TRUE(connection->readAll().isEmpty()); // the daemon has closed its end
    YDExtProtocol protocol;
    EXPECT_TRUE(protocol.processRequest(connection.get(), "activate", {}).isNull());
    EXPECT_EQ(YD_ERROR_NETWORK_ERR, protocol.errorCode());
    EXPECT_EQ(QString("Unable to send activate request to the Yarl Deployment server. Broken pipe."),
              protocol.errorString());
}

} // namespace
