#ifndef YDZVAL_H
#define YDZVAL_H

extern "C" {
#include "php.h"
}

// An engine value owned by C++ code: released when the holder goes out of scope, on every
// path, exceptions included. Starts undefined; moveTo() hands the value on instead.
class YDZval
{
public:
    YDZval() { ZVAL_UNDEF(&_value); }
    ~YDZval() { zval_ptr_dtor(&_value); }
    YDZval(const YDZval&) = delete;
    YDZval& operator=(const YDZval&) = delete;

    zval* get() { return &_value; }
    zval* operator->() { return &_value; }

    // Gives the value to target (which must hold nothing); the holder is undefined again.
    void moveTo(zval* target)
    {
        ZVAL_COPY_VALUE(target, &_value);
        ZVAL_UNDEF(&_value);
    }

private:
    zval _value;
};

#endif
