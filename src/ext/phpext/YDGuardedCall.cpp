/*
 * Turns the C++ exception in flight into a script exception, then settles the method's return
 * value from the engine's pending exception.
 */
#include "YDGuardedCall.h"

#include "PhpObjectSupport.h"
#include "YDErrorCode.h"
#include "YException.h"
#include "php_yarl_deployment.h"

#include <new>

extern "C" {
#include "zend_exceptions.h"
}

// Raising needs memory too: when even that fails, the fixed text still reaches the script.
static void raiseWithoutAllocating(const char* text)
{
    zend_throw_exception(yd_exception, text, YD_ERROR_UNKNOWN);
}

void raiseCaughtException(const char* where) noexcept
{
    try {
        try {
            // Rethrowing the active exception lets the nested handlers sort it by type; run
            // outside a catch block, this would call std::terminate.
            throw;
        } catch (const YException& e) {
            raiseAndLog(YD_ERROR_INVALID_PARAMETER, e.message());
        } catch (const std::bad_alloc&) {
            raiseAndLog(YD_ERROR_UNKNOWN, QStringLiteral("Out of memory in %1.").arg(QLatin1String(where)));
        } catch (const std::exception& e) {
            raiseAndLog(YD_ERROR_UNKNOWN, QStringLiteral("Internal error in %1: %2")
                                              .arg(QLatin1String(where), QString::fromUtf8(e.what())));
        } catch (...) {
            raiseAndLog(YD_ERROR_UNKNOWN, QStringLiteral("Internal error in %1.").arg(QLatin1String(where)));
        }
    } catch (...) {
        raiseWithoutAllocating("Out of memory in Yarl Deployment.");
    }
}

void finishMethod(bool succeeded, zval* return_value)
{
    if (EG(exception)) {
        zval_ptr_dtor(return_value);
        ZVAL_NULL(return_value);
        RETURN_THROWS();
    }
    // A body that already set a result keeps it, such as YD_STATUS_OFF from a command answering 0
    // on failure; only an untouched null becomes false.
    if (!succeeded && Z_TYPE_P(return_value) == IS_NULL)
        RETURN_FALSE;
}
