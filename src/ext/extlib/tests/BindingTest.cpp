/*
 * Checks that createConnection builds the kind of connection the shared binding cases expect, and
 * that new TCP connections start unconnected and log their binding. Also checks that relative unix
 * paths are joined to the temporary directory, seen through the error text of a connect to a
 * socket that does not exist.
 */
#include "../../../common/link/tests/BindingCases.h"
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
    // Every connection gets a 1000 ms time-out; the unique_ptr deletes it, which runs its
    // disconnect().
    return std::unique_ptr<YDRequestConnection>(YDRequestConnection::createConnection(binding, 1000, tmpDir));
}

// The module's factory makes the connection the shared parser describes, or throws its
// refusal (without a source location).
TEST(Binding, EveryCaseMakesItsConnectionOrIsRefused)
{
    for (const BindingCase& c : bindingCases()) {
        const QString outcome = bindingOutcomeOf([&]() -> QString {
            auto connection = create(c.binding, c.tempDir);
            if (dynamic_cast<YDTcpRequestConnection*>(connection.get()))
                return "tcp";
            return dynamic_cast<YDLocalRequestConnection*>(connection.get()) ? "unix" : "none";
        });
        // A connection made only has to match the start of the expected text, its kind and a
        // blank; any other outcome must match exactly.
        if (outcome == "tcp" || outcome == "unix")
            EXPECT_TRUE(c.connecting.startsWith(outcome + ' ')) << c.binding.constData();
        else
            EXPECT_EQ(c.connecting, outcome) << c.binding.constData();
    }
}

TEST(Binding, TcpBindingsMakeTcpConnections)
{
    LogCapture log;
    for (const QByteArray binding : {"tcp://127.0.0.1:8080", "tcp://:1", "tcp://daemon.local:65535"}) {
        auto connection = create(binding);
        EXPECT_NE(nullptr, dynamic_cast<YDTcpRequestConnection*>(connection.get())) << binding.constData();
        // No connect() has run, so the socket has no descriptor yet.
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
