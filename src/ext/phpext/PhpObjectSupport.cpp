/*
 * Helpers that let native handlers read and set the properties of script objects, turn text into
 * PHP strings, and reach the native state stored in an object's _objectData resource. Reads go
 * through the engine's property access, and new objects get their property table built in one step
 * from interned names. Failures are raised as script exceptions, logged at ERROR and reported to
 * the caller as false or null.
 */
#include "PhpObjectSupport.h"

#include "YDErrorCode.h"
#include "YDPhpBridge.h"
#include "php_yarl_deployment.h"

extern "C" {
#include "zend_exceptions.h"
}

bool requireObject(zval* self, const char* function)
{
    if (Z_TYPE_P(self) == IS_OBJECT)
        return true;
    // The function name fills both placeholders, naming both the call that failed and the class to
    // construct with new.
    zend_throw_error(nullptr, "%s() must be called on an object: use new %s(...)", function, function);
    return false;
}

static zval* readProperty(zval* self, const char* name, zval* rv)
{
    // Not silent, so a missing property gives the engine's warning. rv is storage the engine can
    // return the value in, which is why callers must keep it alive while they use the result.
    return zend_read_property(Z_OBJCE_P(self), Z_OBJ_P(self), name, strlen(name), false, rv);
}

void returnPropertyCopy(zval* self, const char* name, zval* return_value)
{
    zval rv;
    zval* value = readProperty(self, name, &rv);
    // Unwraps a reference and adds a reference count, so the returned value stays valid after rv
    // goes out of scope.
    ZVAL_COPY_DEREF(return_value, value);
}

zend_string* propertyAsString(zval* self, const char* name)
{
    zval rv;
    // The caller owns the returned string and must release it.
    return zval_get_string(readProperty(self, name, &rv));
}

void internNames(const char* const names[], zend_string* interned[], size_t count)
{
    for (size_t i = 0; i < count; ++i)
        interned[i] = zend_string_init_existing_interned(names[i], strlen(names[i]), true);
}

void setNewObjectProperties(zend_object* object, zend_string* const names[], zval values[], uint32_t count)
{
    // The object must not have a property table yet.
    ZEND_ASSERT(!object->properties);
    object->properties = zend_new_array(count);
    zend_hash_real_init_mixed(object->properties);
    for (uint32_t i = 0; i < count; ++i)
        _zend_hash_append(object->properties, names[i], &values[i]);
}

void setUtf8String(zval* target, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // The bytes are copied, so the temporary QByteArray can go away after this.
    ZVAL_STRINGL(target, bytes.constData(), bytes.size());
}

void raiseAndLog(int code, const QString& text)
{
    throwYDException(code, text);
    YDebug::yDebugError(YD_LOG) << text << endl;
}

void* fetchObjectData(zval* self, int resourceType, const char* resourceTypeName)
{
    // The _ind lookup follows the indirect slots that declared properties use in the table.
    zval* property = zend_hash_str_find_ind(Z_OBJPROP_P(self), ZEND_STRL("_objectData"));
    if (!property) {
        raiseAndLog(YD_ERROR_UNKNOWN, QStringLiteral("Unable to find _objectData resource!"));
        return nullptr;
    }
    // A property holding a reference is unwrapped before its resource type is checked.
    ZVAL_DEREF(property);
    return zend_fetch_resource_ex(property, resourceTypeName, resourceType);
}
