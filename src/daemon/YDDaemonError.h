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
    YDDaemonError(YD_ERROR_CODE code, const QString& text) : _errorCode(code), _errorString(text) {}

    YD_ERROR_CODE errorCode() const { return _errorCode; }
    QString errorString() const { return _errorString; }
    const char* what() const noexcept override { return "YDDaemonError"; }

private:
    YD_ERROR_CODE _errorCode;
    QString _errorString;
};

#endif
