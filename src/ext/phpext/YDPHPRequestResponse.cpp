#include "YDPHPRequestResponse.h"

#include "YDPhpBridge.h"
#include "YDZval.h"
#include "php_yarl_deployment.h"

static YDPHPRequestResponse nullRecord(const char* reason)
{
    YDebug::yDebugError(YD_LOG) << reason << endl;
    return YDPHPRequestResponse();
}

// The daemon's answer to every command that succeeds without data (getStatus, activate,
// rollback, remove): read without a detour through json_decode, to the same record.
static bool isBareSuccess(const QByteArray& response)
{
    return response == "{\"status\":1}" || response == "{\"status\":true}";
}

// The daemon's code when the module knows it, else YD_ERROR_UNKNOWN: a script must never
// see a code that no constant names (the daemon's text is kept either way).
static YD_ERROR_CODE knownErrorCode(const zval* code)
{
    if (Z_TYPE_P(code) == IS_LONG && Z_LVAL_P(code) >= YD_ERROR_UNKNOWN && Z_LVAL_P(code) <= YD_ERROR_FILE_ERROR)
        return YD_ERROR_CODE(Z_LVAL_P(code));
    return YD_ERROR_UNKNOWN;
}

YDPHPRequestResponse jsonResponseToRequestResponse(const QByteArray& response)
{
    if (isBareSuccess(response))
        return YDPHPRequestResponse(true, YD_ERROR_NO_ERROR, QString());
    YDZval decoded;
    jsonToPhp(response, decoded.get());
    if (Z_TYPE_P(decoded.get()) != IS_ARRAY)
        return nullRecord("Response was not in json format");

    HashTable* members = Z_ARRVAL_P(decoded.get());
    zval* status = zend_hash_str_find(members, ZEND_STRL("status"));
    if (!status)
        return nullRecord("Missing \"status\" field in response");
    const bool success = zval_get_long(status) != 0;

    zval* data = zend_hash_str_find(members, ZEND_STRL("data"));
    YD_ERROR_CODE errorCode = YD_ERROR_NO_ERROR;
    QString errorString;
    if (!success) {
        zval* code = zend_hash_str_find(members, ZEND_STRL("errorCode"));
        if (!code)
            return nullRecord("Missing \"errorCode\" field in response");
        zval* text = zend_hash_str_find(members, ZEND_STRL("errorString"));
        if (!text)
            return nullRecord("Missing \"errorString\" field in response");
        errorCode = knownErrorCode(code);
        zend_string* bytes = zval_get_string(text);
        errorString = QString::fromLocal8Bit(ZSTR_VAL(bytes), ZSTR_LEN(bytes));
        zend_string_release(bytes);
    }

    YDPHPRequestResponse record(success, errorCode, errorString);
    if (data)
        record.setData(data);
    return record;
}
