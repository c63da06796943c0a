#ifndef YDGUARDEDCALL_H
#define YDGUARDEDCALL_H

extern "C" {
#include "php.h"
}

// The one boundary between the module's C++ code and the engine: no C++ exception may
// unwind into the engine's C frames (it would end the process). Every method body runs
// inside runGuarded().

// Call inside a catch block only: turns the exception in flight into one
// YarlDeploymentException, logged once. YException keeps its message and gets
// YD_ERROR_INVALID_PARAMETER; an allocation failure and anything else get YD_ERROR_UNKNOWN
// with a text naming where it happened.
void raiseCaughtException(const char* where) noexcept;

// Runs body, which returns true on success; false when it failed or threw. A thrown
// exception has been raised for the script by then.
template <typename Body>
bool runGuarded(const char* where, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        raiseCaughtException(where);
        return false;
    }
}

// Ends a method after a guarded body: with nothing but the pending exception when one was
// raised (a result half made is released), with false when the body failed quietly.
void finishMethod(bool succeeded, zval* return_value);

// runGuarded() and finishMethod() for a method without further call steps.
template <typename Body>
void runGuardedMethod(const char* where, zval* return_value, Body&& body)
{
    finishMethod(runGuarded(where, body), return_value);
}

#endif
