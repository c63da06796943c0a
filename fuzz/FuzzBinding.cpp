// Parsing a binding ("unix://PATH", "tcp://HOST:PORT", "tcp://[IPv6]:PORT") with the
// parser the module and the daemon share. What a connection accepts, a listener reads the
// same way; a listener refuses more (no host, no socket path, a relative path without a
// temporary directory) and accepts one thing more: port 0.
#include "FuzzSupport.h"
#include "YDBinding.h"
#include "YException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

std::optional<YDBinding> parsed(const QByteArray& binding, const QByteArray& tempDir, YDBinding::Purpose purpose)
{
    try {
        return YDBinding::parse(binding, tempDir, purpose);
    } catch (const YException&) {
        return std::nullopt;
    }
}

bool same(const YDBinding& a, const YDBinding& b)
{
    return a.kind() == b.kind() && a.host() == b.host() && a.port() == b.port() && a.path() == b.path();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray binding(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& tempDir : {QByteArray("/tmp"), QByteArray()}) {
        const std::optional<YDBinding> connecting = parsed(binding, tempDir, YDBinding::CONNECT);
        const std::optional<YDBinding> listening = parsed(binding, tempDir, YDBinding::LISTEN);
        if (connecting && (connecting->port() < 0 || connecting->port() > 65535))
            abort();
        if (connecting && connecting->kind() == YDBinding::TCP && connecting->port() == 0)
            abort(); // a connection never takes port 0
        if (listening && connecting && !same(*listening, *connecting))
            abort();
        if (listening && !connecting && listening->port() != 0)
            abort();
    }
    return 0;
}
