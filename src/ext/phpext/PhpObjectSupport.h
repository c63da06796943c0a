#ifndef PHPOBJECTSUPPORT_H
#define PHPOBJECTSUPPORT_H

#include <QString>

extern "C" {
#include "php.h"
}

// Small helpers shared by the module's classes for working with script objects.

// True when the handler runs on an object. The constructors' handlers are also bound to
// global functions of the same names, and those calls have none: they raise an Error.
bool requireObject(zval* self, const char* function);

// Returns a copy of a property's current value, read the way a script would read it
// (a removed property gives the engine's warning and null).
void returnPropertyCopy(zval* self, const char* name, zval* return_value);

// A property's value as a string; a value of another type that a script put there is
// converted the way PHP converts it, so it can never be misread.
zend_string* propertyAsString(zval* self, const char* name);


// Finds each of count names among the strings interned for good: the module interns the
// property names at start-up (YDPropertyNames.h), the core takes them when it starts.
void internNames(const char* const names[], zend_string* interned[], size_t count);

// Gives a new object without properties its properties table: the values under the
// interned names, in this order, as writing them one by one would leave it. The values
// are moved in.
void setNewObjectProperties(zend_object* object, zend_string* const names[], zval values[], uint32_t count);

// A text as a PHP string of its UTF-8 bytes.
void setUtf8String(zval* target, const QString& text);


// The native state behind an object's _objectData resource. A missing property raises
// YD_ERROR_UNKNOWN "Unable to find _objectData resource!"; a value that is not a resource
// of the given type gets the engine's TypeError. Both give null.
void* fetchObjectData(zval* self, int resourceType, const char* resourceTypeName);

// Raises YarlDeploymentException and logs the same text at ERROR.
void raiseAndLog(int code, const QString& text);

#endif
