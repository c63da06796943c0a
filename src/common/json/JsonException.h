#ifndef JSONEXCEPTION_H
#define JSONEXCEPTION_H

#include "YException.h"

// Raised by the JSON parser for any malformed input; carries a message only.
class JsonException : public YException
{
public:
    explicit JsonException(const char* message) : YException(message) {}
    explicit JsonException(const QString& message) : YException(message) {}
};

#endif
