#ifndef YDPHPREQUESTRESPONSE_H
#define YDPHPREQUESTRESPONSE_H

#include "YDRequestResponse.h"

extern "C" {
#include "php.h"
}

// A daemon answer whose "data" member is kept as a decoded PHP value. The record holds
// its own reference to the value, so copies share it and the last one releases it.
class YDPHPRequestResponse : public YDRequestResponse
{
public:
    YDPHPRequestResponse() { ZVAL_UNDEF(&_data); }
    YDPHPRequestResponse(bool success, YD_ERROR_CODE errorCode, const QString& errorString)
        : YDRequestResponse(success, errorCode, errorString)
    {
        ZVAL_UNDEF(&_data);
    }
    YDPHPRequestResponse(const YDPHPRequestResponse& other) : YDRequestResponse(other)
    {
        ZVAL_COPY(&_data, &other._data);
    }
    YDPHPRequestResponse& operator=(const YDPHPRequestResponse& other) = delete;
    ~YDPHPRequestResponse() { zval_ptr_dtor(&_data); }

    // The decoded "data" member, or null when the answer had none.
    zval* getData() { return Z_ISUNDEF(_data) ? nullptr : &_data; }
    void setData(zval* data)
    {
        zval_ptr_dtor(&_data);
        ZVAL_COPY_DEREF(&_data, data);
    }

private:
    zval _data;
};

// Decodes an answer envelope: {"status":..., "data":..., "errorCode":..., "errorString":...}
// in YDWireContract's names. An answer that is not such an envelope gives a null record
// (and an ERROR log line).
YDPHPRequestResponse jsonResponseToRequestResponse(const QByteArray& response);
// The same for an answer json_decode has decoded already.
YDPHPRequestResponse decodedResponseToRequestResponse(zval* decoded);

#endif
