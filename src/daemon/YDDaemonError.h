#ifndef YDDAEMONERROR_H
#define YDDAEMONERROR_H

#include "YDErrorCode.h"

#include <QString>
#include <exception>

// A request the daemon cannot carry out: the code and text that its error answer carries.
// Thrown from deep inside a command so that every check can stop the command in one line.
class YDDaemonError : public std::exception
{
public:
    YDDaemonError(YD_ERROR_CODE code, const QString& text) : _code(code), _text(text) {}

    YD_ERROR_CODE code() const { return _code; }
    QString text() const { return _text; }
    const char* what() const noexcept override { return "YDDaemonError"; }

private:
    YD_ERROR_CODE _code;
    QString _text;
};

#endif
