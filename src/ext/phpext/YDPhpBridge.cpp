#include "YDPhpBridge.h"

#include "PhpObjectSupport.h"
#include "YDZval.h"

#include "php_yarl_deployment.h"
#include "YDErrorCode.h"

extern "C" {
#include "zend_exceptions.h"
}

void throwYDException(int code, const QString& text)
{
    zend_throw_exception_ex(yd_exception, code, "%s", text.toLocal8Bit().constData());
}

// Raises and logs a failure of the JSON bridge.
static void reportBridgeFailure(const char* text)
{
    raiseAndLog(YD_ERROR_UNKNOWN, QString::fromLatin1(text));
}

// Calls a global PHP function by name. A function that does not exist is a failure
// here, rather than the pending Error the engine would leave behind.
static bool callGlobalFunction(const char* name, zval* result, uint32_t argc, zval* argv)
{
    if (!zend_hash_str_exists(EG(function_table), name, strlen(name)))
        return false;
    YDZval function;
    ZVAL_STRING(function.get(), name);
    return call_user_function(EG(function_table), nullptr, function.get(), result, argc, argv) == SUCCESS;
}

void jsonToPhp(QByteArray json, zval* result)
{
    YDZval text; // released after the call; the arguments only borrow it
    ZVAL_STRINGL(text.get(), json.constData(), json.size());
    zval args[2];
    ZVAL_COPY_VALUE(&args[0], text.get());
    ZVAL_TRUE(&args[1]); // objects become associative arrays
    ZVAL_NULL(result);
    if (!callGlobalFunction("json_decode", result, 2, args))
        reportBridgeFailure("Unable to call PHP json_decode function.");
}

QString phpToJson(zval* value)
{
    if (!value || (Z_TYPE_P(value) == IS_ARRAY && zend_hash_num_elements(Z_ARRVAL_P(value)) == 0))
        return QStringLiteral("{}");

    YDZval result;
    if (!callGlobalFunction("json_encode", result.get(), 1, value)) {
        reportBridgeFailure("Unable to find json_encode function. Please make sure the JSON php extension is loaded.");
        return QString();
    }
    if (Z_TYPE_P(result.get()) != IS_STRING) {
        reportBridgeFailure("Return value of json_encode isn't a valid string.");
        return QString();
    }
    return QString::fromLocal8Bit(Z_STRVAL_P(result.get()), Z_STRLEN_P(result.get()));
}
