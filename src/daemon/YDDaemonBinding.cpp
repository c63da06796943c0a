#include "YDDaemonBinding.h"

#include "YException.h"

namespace {

const QByteArray TCP_PREFIX = "tcp://";
const QByteArray UNIX_PREFIX = "unix://";

[[noreturn]] void refuse(const char* problem, const QByteArray& binding)
{
    throw YException(QString("%1 - %2").arg(QLatin1String(problem), QString::fromLocal8Bit(binding)));
}

} // namespace

YDDaemonBinding YDDaemonBinding::parse(const QByteArray& binding, const QByteArray& tempDir)
{
    YDDaemonBinding result;
    if (binding.startsWith(TCP_PREFIX)) {
        const qsizetype colon = binding.indexOf(':', TCP_PREFIX.size());
        if (colon < TCP_PREFIX.size())
            refuse("Missing port in TCP binding", binding);
        bool converted = false;
        result._port = binding.mid(colon + 1).toInt(&converted, 10);
        if (!converted || result._port < 0 || result._port > 65535)
            refuse("Bad port in TCP binding", binding);
        result._kind = TCP;
        result._host = binding.mid(TCP_PREFIX.size(), colon - TCP_PREFIX.size());
        if (result._host.isEmpty())
            refuse("Missing host in TCP binding", binding);
        return result;
    }
    if (binding.startsWith(UNIX_PREFIX)) {
        result._path = binding.mid(UNIX_PREFIX.size());
        if (result._path.isEmpty())
            refuse("Missing socket path in unix binding", binding);
        if (!result._path.startsWith('/')) {
            if (tempDir.isEmpty())
                refuse("A relative socket path needs yarl.temp_dir (--config or --temp-dir)", binding);
            result._path = tempDir + '/' + result._path;
        }
        return result;
    }
    refuse("Unsupported binding", binding);
}
