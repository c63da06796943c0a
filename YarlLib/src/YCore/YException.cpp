/*
 * Builds the exception's text on demand. The first call to what() puts the throw site in front of
 * the message and caches the Latin-1 bytes, and message() calls what() to get that same prefixed
 * text.
 */
#include "YException.h"

YException::YException(const char* message, const char* file, quint32 line)
    : _message(QString::fromLatin1(message)), _file(file), _line(line)
{
}

YException::YException(const QString& message, const char* file, quint32 line)
    : _message(message), _file(file), _line(line)
{
}

YException::~YException() = default;

const char* YException::what() const noexcept
{
    if (_local8Bit.isEmpty()) {
        if (_line != 0)
            _message.prepend(QString("%1:%2 ").arg(QString::fromLatin1(_file)).arg(_line));
        _local8Bit = _message.toLatin1();
    }
    return _local8Bit.constData();
}

QString YException::message() const
{
    what(); // adds the location prefix once
    return _message;
}

const char* YException::getFile() const
{
    return _file;
}

quint32 YException::getLine() const
{
    return _line;
}
