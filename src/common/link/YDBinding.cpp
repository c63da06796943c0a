#include "YDBinding.h"

#include "YException.h"

#include <QStringDecoder>

namespace {

// Plain literals: the module loads into every PHP process, so no constructor runs at load.
constexpr QByteArrayView TCP_PREFIX = "tcp://";
constexpr QByteArrayView UNIX_PREFIX = "unix://";
constexpr qsizetype BRACKET = TCP_PREFIX.size(); // where an IPv6 host's "[" stands

// Messages name the binding as the user wrote it, up to a NUL byte.
[[noreturn]] void refuse(const char* problem, const QByteArray& binding)
{
    throw YException(QString::fromLatin1(problem) + " - " + YDBinding::textOf(QByteArray(binding.constData())));
}

} // namespace

QString YDBinding::textOf(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

YDBinding YDBinding::parse(const QByteArray& binding, const QByteArray& tempDir, Purpose purpose)
{
    YDBinding result;
    if (binding.startsWith(TCP_PREFIX))
        result.parseTcp(binding, purpose);
    else if (binding.startsWith(UNIX_PREFIX))
        result.parseUnix(binding, tempDir, purpose);
    else
        refuse("Unsupported binding for YD connection", binding);
    return result;
}

void YDBinding::parseTcp(const QByteArray& binding, Purpose purpose)
{
    _kind = TCP;
    qsizetype hostEnd = TCP_PREFIX.size();
    const bool bracketed = binding.size() > BRACKET && binding[BRACKET] == '[' && binding.indexOf(']') > 0;
    if (bracketed)
        hostEnd = binding.indexOf(']') + 1;
    const qsizetype colon = binding.indexOf(':', hostEnd);
    if (colon < 0 || (bracketed && colon != hostEnd))
        refuse("Missing port in TCP binding", binding);
    bool converted = false;
    _port = binding.mid(colon + 1).toInt(&converted, 10);
    // The socket layer takes a 16-bit port: a larger one would silently name another.
    const int lowest = purpose == LISTEN ? 0 : 1;
    if (!converted || _port < lowest || _port > 65535)
        refuse("Bad port in TCP binding", binding);
    _host = bracketed ? binding.mid(TCP_PREFIX.size() + 1, colon - TCP_PREFIX.size() - 2)
                      : binding.mid(TCP_PREFIX.size(), colon - TCP_PREFIX.size());
    if (purpose == LISTEN && _host.isEmpty())
        refuse("Missing host in TCP binding", binding);
}

void YDBinding::parseUnix(const QByteArray& binding, const QByteArray& tempDir, Purpose purpose)
{
    _kind = UNIX;
    _path = binding.mid(UNIX_PREFIX.size());
    if (purpose == LISTEN && _path.isEmpty())
        refuse("Missing socket path in unix binding", binding);
    // A listener never makes its socket in the root directory unasked.
    if (purpose == LISTEN && !_path.startsWith('/') && tempDir.isEmpty())
        refuse("A relative socket path needs yarl.temp_dir (--config or --temp-dir)", binding);
    if (!_path.startsWith('/'))
        _path = tempDir + '/' + _path;
}
