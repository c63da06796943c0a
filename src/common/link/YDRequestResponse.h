#ifndef YDREQUESTRESPONSE_H
#define YDREQUESTRESPONSE_H

#include "YDErrorCode.h"

#include <QString>

// The decoded answer of the deployment daemon to one request, and the JSON form in which
// such an answer travels. A null record stands for the absence of a usable answer; it
// reads as unsuccessful with YD_ERROR_SERVER_ERR, so a caller that only looks at the
// success flag and the code still reports a bad answer as a failure.
class YDRequestResponse
{
public:
    YDRequestResponse();
    YDRequestResponse(bool success, YD_ERROR_CODE errorCode, const QString& errorString);

    // The answer's data as JSON text; toJson() inserts it unchanged.
    void setData(const QString& data) { _data = data; }
    QString getData() const { return _data; }

    bool isNull() const { return _isNull; }
    bool isSuccessful() const { return _success; }
    YD_ERROR_CODE errorCode() const { return _errorCode; }
    QString errorString() const { return _errorString; }

    // {"status":1|0,"data":...,"errorCode":N,"errorString":"..."} in YDWireContract's
    // names: data only when there is some, the error members only when the code is not
    // YD_ERROR_NO_ERROR.
    QString toJson() const;

private:
    bool _isNull;
    bool _success;
    YD_ERROR_CODE _errorCode;
    QString _errorString;
    QString _data;
};

#endif
