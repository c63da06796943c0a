// Parsing a binding ("unix://PATH", "tcp://HOST:PORT") as the daemon reads it.
#include "FuzzSupport.h"
#include "YDDaemonBinding.h"
#include "YException.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray binding(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& tempDir : {QByteArray("/tmp"), QByteArray()}) {
        try {
            YDDaemonBinding::parse(binding, tempDir);
        } catch (const YException&) {
        }
    }
    return 0;
}
