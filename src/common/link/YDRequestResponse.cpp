/*
 * Turns a daemon answer record into the JSON text that travels on the wire; a default-built record
 * is null, unsuccessful and carries YD_ERROR_SERVER_ERR.
 */
#include "YDRequestResponse.h"

#include "JsonString.h"
#include "YDWireContract.h"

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
    using W = YDWireContract;
    // Status is written first so that YDWireContract::startsAsEnvelope can recognise an envelope
    // from its opening bytes. For example, a success with no data and no error code gives
    // {"status":1}.
    QString json = '{' + W::key(W::STATUS) + (_success ? '1' : '0');
    if (!_data.isEmpty())
        json += ',' + W::key(W::DATA) + _data;
    if (_errorCode != YD_ERROR_NO_ERROR) {
        json += ',' + W::key(W::ERROR_CODE) + QString::number(int(_errorCode))
              + ',' + W::key(W::ERROR_STRING) + jsonString(_errorString);
    }
    return json + QLatin1Char('}');
}
