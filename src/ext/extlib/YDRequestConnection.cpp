#include "YDRequestConnection.h"

#include "YDLocalRequestConnection.h"
#include "YDLog.h"
#include "YDTcpRequestConnection.h"
#include "YException.h"

namespace {

const QByteArray TCP_PREFIX = "tcp://";
const QByteArray UNIX_PREFIX = "unix://";

// Messages name the binding as the user wrote it, up to a NUL byte.
[[noreturn]] void throwBindingError(const char* message, const QByteArray& binding)
{
    throw YException(QString::fromLatin1(message) + QString::fromLatin1(binding.constData()));
}

YDRequestConnection* createTcpConnection(const QByteArray& binding, long timeout)
{
    const qsizetype colon = binding.indexOf(':', TCP_PREFIX.size());
    if (colon < 0)
        throwBindingError("Missing port specification in TCP binding - ", binding);
    bool converted = false;
    const int port = binding.mid(colon + 1).toInt(&converted, 10);
    // The socket layer takes a 16-bit port: a larger one would silently name another.
    if (!converted || port <= 0 || port > 65535)
        throwBindingError("Bad port specification in TCP binding - ", binding);
    const QByteArray address = binding.mid(TCP_PREFIX.size(), colon - TCP_PREFIX.size());
    return new YDTcpRequestConnection(address, port, timeout);
}

YDRequestConnection* createLocalConnection(const QByteArray& binding, long timeout,
                                           const QByteArray& tmp_dir)
{
    QByteArray path = binding.mid(UNIX_PREFIX.size());
    if (!path.startsWith('/'))
        path = tmp_dir + '/' + path;
    return new YDLocalRequestConnection(path, timeout);
}

} // namespace

YDRequestConnection* YDRequestConnection::createConnection(const QByteArray& binding, long timeout,
                                                           const QByteArray& tmp_dir)
{
    yDebug3(YD_LOG) << "Creating connection for binding" << binding << endl;
    if (binding.startsWith(TCP_PREFIX))
        return createTcpConnection(binding, timeout);
    if (binding.startsWith(UNIX_PREFIX))
        return createLocalConnection(binding, timeout, tmp_dir);
    throwBindingError("Unsupported binding for YD connection - ", binding);
}
