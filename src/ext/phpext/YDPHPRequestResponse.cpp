#include "YDPHPRequestResponse.h"

#include "YDPhpBridge.h"
#include "YDWireContract.h"
#include "YDZval.h"
#include "php_yarl_deployment.h"

using W = YDWireContract;

static YDPHPRequestResponse nullRecord(const QString& reason)
{
    YDebug::yDebugError(YD_LOG) << reason << endl;
    return YDPHPRequestResponse();
}

static YDPHPRequestResponse missingMember(const char* name)
{
    return nullRecord(QString("Missing \"%1\" field in response").arg(QLatin1String(name)));
}

// The daemon's answer to every command that succeeds without data (getStatus, activate,
// rollback, remove): read without a detour through json_decode, to the same record.
static bool isBareSuccess(const QByteArray& response)
{
    static const QByteArray successes[] = {'{' + W::key(W::STATUS) + "1}", '{' + W::key(W::STATUS) + "true}"};
    return response == successes[0] || response == successes[1];
}

// The daemon's code when the module knows it, else YD_ERROR_UNKNOWN: a script must never
// see a code that no constant names (the daemon's text is kept either way).
static YD_ERROR_CODE knownErrorCode(const zval* code)
{
    if (Z_TYPE_P(code) == IS_LONG && Z_LVAL_P(code) >= YD_ERROR_UNKNOWN && Z_LVAL_P(code) <= YD_ERROR_FILE_ERROR)
        return YD_ERROR_CODE(Z_LVAL_P(code));
    return YD_ERROR_UNKNOWN;
}

static zval* member(HashTable* members, const char* name)
{
    return zend_hash_str_find(members, name, strlen(name));
}

YDPHPRequestResponse jsonResponseToRequestResponse(const QByteArray& response)
{
    if (isBareSuccess(response))
        return YDPHPRequestResponse(true, YD_ERROR_NO_ERROR, QString());
    YDZval decoded;
    jsonToPhp(response, decoded.get());
    return decodedResponseToRequestResponse(decoded.get());
}

YDPHPRequestResponse decodedResponseToRequestResponse(zval* decoded)
{
    if (Z_TYPE_P(decoded) != IS_ARRAY)
        return nullRecord("Response was not in json format");

    HashTable* members = Z_ARRVAL_P(decoded);
    zval* status = member(members, W::STATUS);
    if (!status)
        return missingMember(W::STATUS);
    const bool success = zval_get_long(status) != 0;

    zval* data = member(members, W::DATA);
    YD_ERROR_CODE errorCode = YD_ERROR_NO_ERROR;
    QString errorString;
    if (!success) {
        zval* code = member(members, W::ERROR_CODE);
        if (!code)
            return missingMember(W::ERROR_CODE);
        zval* text = member(members, W::ERROR_STRING);
        if (!text)
            return missingMember(W::ERROR_STRING);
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
