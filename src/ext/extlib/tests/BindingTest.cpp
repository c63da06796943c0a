#include "LogCapture.h"
#include "YDLocalRequestConnection.h"
#include "YDRequestConnection.h"
#include "YDTcpRequestConnection.h"
#include "YException.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

std::unique_ptr<YDRequestConnection> create(const QByteArray& binding, const QByteArray& tmpDir = "/tmp")
{
    return std::unique_ptr<YDRequestConnection>(YDRequestConnection::createConnection(binding, 1000, tmpDir));
}

TEST(Binding, RejectedBindingsThrowTheirMessage)
{
    const QByteArray missing = "Missing port specification in TCP binding - ";
    const QByteArray bad = "Bad port specification in TCP binding - ";
    const QByteArray unsupported = "Unsupported binding for YD connection - ";
    struct Case { QByteArray binding; QByteArray message; };
    const Case cases[] = {
        {"tcp://daemon.local", missing + "tcp://daemon.local"},
        {"tcp://", missing + "tcp://"},
        {"tcp://host:", bad + "tcp://host:"},
        {"tcp://host:0", bad + "tcp://host:0"},
        {"tcp://host:-8080", bad + "tcp://host:-8080"},
        {"tcp://host:http", bad + "tcp://host:http"},
        {"tcp://host:80/", bad + "tcp://host:80/"},
        {"tcp://host:65536", bad + "tcp://host:65536"},
        {"tcp://[::1]:8080", bad + "tcp://[::1]:8080"}, // cut at the first colon
        {"TCP://host:80", unsupported + "TCP://host:80"},
        {"Unix:///tmp/d.sock", unsupported + "Unix:///tmp/d.sock"},
        {"http://host:80", unsupported + "http://host:80"},
        {"", unsupported},
        {QByteArray("ftp://a\0hidden", 14), unsupported + "ftp://a"},
    };
    for (const Case& c : cases) {
        try {
            create(c.binding);
            ADD_FAILURE() << "no exception for " << c.binding.constData();
        } catch (const YException& e) {
            EXPECT_EQ(c.message, QByteArray(e.what()));
            EXPECT_EQ(0u, e.getLine());
        }
    }
}

TEST(Binding, TcpBindingsMakeTcpConnections)
{
    LogCapture log;
    for (const QByteArray binding : {"tcp://127.0.0.1:8080", "tcp://:1", "tcp://daemon.local:65535"}) {
        auto connection = create(binding);
        EXPECT_NE(nullptr, dynamic_cast<YDTcpRequestConnection*>(connection.get())) << binding.constData();
        EXPECT_FALSE(connection->isValid());
        EXPECT_TRUE(log.hasLine("DBG3", "Creating connection for binding " + binding));
    }
}

// The path a local connection uses shows in the message of a failed connect.
TEST(Binding, UnixPathsAreResolvedAgainstTheTemporaryDirectory)
{
    QTemporaryDir dir;
    const QByteArray tmp = QFile::encodeName(dir.path());
    struct Case { QByteArray binding; QByteArray tmpDir; QByteArray path; };
    const Case cases[] = {
        {"unix://" + tmp + "/abs.sock", "/elsewhere", tmp + "/abs.sock"},
        {"unix://d.sock", tmp, tmp + "/d.sock"},
        {"unix://d.sock", tmp + "/", tmp + "//d.sock"},
        {"unix://d.sock", "", "/d.sock"},
    };
    for (const Case& c : cases) {
        auto connection = create(c.binding, c.tmpDir);
        ASSERT_NE(nullptr, dynamic_cast<YDLocalRequestConnection*>(connection.get()));
        EXPECT_FALSE(connection->connect());
        EXPECT_EQ("Unable to connect to Deployment Daemon at " + QString::fromLatin1(c.path)
                      + ". No such file or directory",
                  connection->errorString());
    }
}

} // namespace
