#include "YDPHPRequestResponse.h"

#include "YDPhpBridge.h"
#include "php_yarl_deployment.h"

static YDPHPRequestResponse nullRecord(const char* reason)
{
    YDebug::yDebugError(YD_LOG) << reason << endl;
    return YDPHPRequestResponse();
}

YDPHPRequestResponse jsonResponseToRequestResponse(const QByteArray& response)
{
    zval decoded;
    jsonToPhp(response, &decoded);
    if (Z_TYPE(decoded) != IS_ARRAY) {
        zval_ptr_dtor(&decoded);
        return nullRecord("Response was not in json format");
    }

    HashTable* members = Z_ARRVAL(decoded);
    zval* status = zend_hash_str_find(members, ZEND_STRL("status"));
    if (!status) {
        zval_ptr_dtor(&decoded);
        return nullRecord("Missing \"status\" field in response");
    }
    const bool success = zval_get_long(status) != 0;

    zval* data = zend_hash_str_find(members, ZEND_STRL("data"));
    YD_ERROR_CODE errorCode = YD_ERROR_NO_ERROR;
    QString errorString;
    if (!success) {
        zval* code = zend_hash_str_find(members, ZEND_STRL("errorCode"));
        if (!code) {
            zval_ptr_dtor(&decoded);
            return nullRecord("Missing \"errorCode\" field in response");
        }
        zval* text = zend_hash_str_find(members, ZEND_STRL("errorString"));
        if (!text) {
            zval_ptr_dtor(&decoded);
            return nullRecord("Missing \"errorString\" field in response");
        }
        errorCode = YD_ERROR_CODE(zval_get_long(code));
        zend_string* bytes = zval_get_string(text);
        errorString = QString::fromLocal8Bit(ZSTR_VAL(bytes), ZSTR_LEN(bytes));
        zend_string_release(bytes);
    }

    YDPHPRequestResponse record(success, errorCode, errorString);
    if (data)
        record.setData(data);
    zval_ptr_dtor(&decoded);
    return record;
}
