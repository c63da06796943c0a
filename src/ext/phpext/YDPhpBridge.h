#ifndef YDPHPBRIDGE_H
#define YDPHPBRIDGE_H

#include <QByteArray>
#include <QString>

extern "C" {
#include "php.h"
}

// Raises YarlDeploymentException with the code and text; the engine throws it into the
// script when the calling method returns.
void throwYDException(int code, const QString& text);

// Decodes JSON text into result with PHP's own json_decode (objects become arrays).
void jsonToPhp(QByteArray json, zval* result);

// Encodes a value with PHP's own json_encode; a null pointer or an empty array gives "{}".
// Returns a null string (with an exception pending) when encoding fails.
QString phpToJson(zval* value);

#endif
