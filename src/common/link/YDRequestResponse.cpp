#include "YDRequestResponse.h"

#include "JsonString.h"

YDRequestResponse::YDRequestResponse()
    : _isNull(true), _success(false), _errorCode(YD_ERROR_SERVER_ERR)
{
}

YDRequestResponse::YDRequestResponse(bool success, YD_ERROR_CODE errorCode, const QString& errorString)
    : _isNull(false), _success(success), _errorCode(errorCode), _errorString(errorString)
{
}

QString YDRequestResponse::toJson() const
{
    QString json = QStringLiteral("{\"status\":") + (_success ? QLatin1Char('1') : QLatin1Char('0'));
    if (!_data.isEmpty())
        json += QStringLiteral(",\"data\":") + _data;
    if (_errorCode != YD_ERROR_NO_ERROR) {
        json += QStringLiteral(",\"errorCode\":") + QString::number(int(_errorCode))
              + QStringLiteral(",\"errorString\":") + jsonString(_errorString);
    }
    return json + QLatin1Char('}');
}
