// Every request the daemon's server takes is parsed once, whatever the command and whatever
// becomes of it. This test program is linked with the parser's entry point wrapped
// (-Wl,--wrap, see CMakeLists.txt), so that the wrapper below counts the parses.
#include "DeploymentTest.h"
#include "TestPackage.h"
#include "YDDaemonBinding.h"
#include "YDDaemonRequestParser.h"
#include "YDDaemonServer.h"
#include "YDListeningSocket.h"
#include "YDPeerPolicy.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<int> parses{0};

} // namespace

// The parser's member function under the names the linker gives the original and the
// wrapper; a member function and a free function taking the object first are called alike.
YDDaemonRequest realParseRequest(YDDaemonRequestParser* parser, char* payload, int length) asm(
    "__real__ZN21YDDaemonRequestParser12parseRequestEPci");
YDDaemonRequest wrappedParseRequest(YDDaemonRequestParser* parser, char* payload, int length) asm(
    "__wrap__ZN21YDDaemonRequestParser12parseRequestEPci");

YDDaemonRequest wrappedParseRequest(YDDaemonRequestParser* parser, char* payload, int length)
{
    ++parses;
    return realParseRequest(parser, payload, length);
}

namespace {

class RequestReadOnceTest : public DeploymentTest
{
protected:
    void SetUp() override
    {
        DeploymentTest::SetUp();
        _socket.listen(YDDaemonBinding::parse("unix://" + QFile::encodeName(path("daemon.sock")), QByteArray()));
        _policy.allowUser(::geteuid()); // a unix socket's peer, whom the kernel names
        _server = std::make_unique<YDDaemonServer>(*_commands, YDDaemonServer::Limits(), &_policy);
        _serving = std::thread([this] { _server->serve(_socket); });
    }

    void TearDown() override
    {
        YDDaemonServer::stop();
        _serving.join();
    }

    // Sends one framed request through a unix socket and returns the answer's payload.
    QByteArray exchange(const QByteArray& payload)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = QFile::encodeName(path("daemon.sock"));
        std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
        EXPECT_EQ(0, ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
        const QByteArray frame = QByteArray::number(payload.size()) + ":" + payload;
        EXPECT_EQ(ssize_t(frame.size()), ::write(fd, frame.constData(), size_t(frame.size())));
        QByteArray answer;
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
            answer.append(buffer, got);
        ::close(fd);
        return answer.mid(answer.indexOf(':') + 1);
    }

    YDListeningSocket _socket;
    YDPeerPolicy _policy;
    std::unique_ptr<YDDaemonServer> _server;
    std::thread _serving;
};

} // namespace

TEST_F(RequestReadOnceTest, TheServerParsesEveryRequestOnce)
{
    TestPackage package("Shop", "1.0");
    const QString packagePath = package.build();
    const struct
    {
        const char* name;
        QByteArray payload;
        bool refused;
    } requests[] = {
        {"getStatus", R"({"cmd":"getStatus"})", false},
        {"stage with both parameter sets", stageRequest(packagePath, R"({"baseUrl":"\/shop"})", R"({"a":"b"})"), false},
        {"getProducts", R"({"cmd":"getProducts"})", false},
        {"getProductById", idRequest("getProductById", "/shop"), false},
        {"activate", idRequest("activate", "/shop@1.0"), false},
        {"remove of the active version", idRequest("remove", "/shop@1.0"), true},
        {"an unknown command", R"({"cmd":"reboot"})", true},
        {"a refused parameter set", stageRequest(packagePath, R"({"baseUrl":["\/shop"]})"), true},
        {"not JSON", "{\"cmd\":", true},
    };
    for (const auto& request : requests) {
        SCOPED_TRACE(request.name);
        parses = 0;
        const QByteArray answer = exchange(request.payload);
        EXPECT_EQ(request.refused, QJsonDocument::fromJson(answer).object().contains("errorString")) << answer.constData();
        EXPECT_EQ(1, parses.load());
    }
}
