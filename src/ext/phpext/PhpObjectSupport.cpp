#include "PhpObjectSupport.h"

extern "C" {
#include "zend_exceptions.h"
}

bool requireObject(zval* self, const char* function)
{
    if (Z_TYPE_P(self) == IS_OBJECT)
        return true;
    zend_throw_error(nullptr, "%s() must be called on an object: use new %s(...)", function, function);
    return false;
}

static zval* readProperty(zval* self, const char* name, zval* rv)
{
    return zend_read_property(Z_OBJCE_P(self), Z_OBJ_P(self), name, strlen(name), false, rv);
}

void returnPropertyCopy(zval* self, const char* name, zval* return_value)
{
    zval rv;
    zval* value = readProperty(self, name, &rv);
    ZVAL_COPY_DEREF(return_value, value);
}

zend_string* propertyAsString(zval* self, const char* name)
{
    zval rv;
    return zval_get_string(readProperty(self, name, &rv));
}
