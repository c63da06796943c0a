#ifndef YDOBJECT_H
#define YDOBJECT_H

#include "YDErrorCode.h"

#include <QString>

// Base of objects that report their own failures: a failure stores its text and code,
// and the caller reads them back. Nothing clears them.
class YDObject
{
public:
    YDObject() : _errorCode(YD_ERROR_NO_ERROR) {}
    virtual ~YDObject() = default;

    QString errorString() const { return _errorString; }
    YD_ERROR_CODE errorCode() const { return _errorCode; }

protected:
    void setErrorString(const QString& text) { _errorString = text; }
    void setErrorCode(YD_ERROR_CODE code) { _errorCode = code; }

private:
    QString _errorString;
    YD_ERROR_CODE _errorCode;
};

#endif
