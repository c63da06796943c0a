// Test-only module: counts the calls of json_decode. The module calls it through the
// engine's function table, so the count is how many times it decoded an answer.
#include "php.h"

// Saved at module start-up, called by the wrapper, and put back at shutdown.
static zif_handler original_json_decode;
// Counts calls for the whole process and is never reset.
static zend_long json_decode_calls;

static ZEND_NAMED_FUNCTION(counted_json_decode)
{
    ++json_decode_calls;
    // Passes the same call frame and return value through, so json_decode behaves and returns
    // exactly as before.
    original_json_decode(INTERNAL_FUNCTION_PARAM_PASSTHRU);
}

ZEND_FUNCTION(yarl_test_json_decode_calls)
{
    ZEND_PARSE_PARAMETERS_NONE();
    RETURN_LONG(json_decode_calls);
}

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_yarl_test_json_decode_calls, 0, 0, IS_LONG, 0)
ZEND_END_ARG_INFO()

static const zend_function_entry counter_functions[] = {
    ZEND_FE(yarl_test_json_decode_calls, arginfo_yarl_test_json_decode_calls)
    ZEND_FE_END
};

static zend_internal_function* json_decode_function(void)
{
    // A lookup in the global function table, which finds nothing when the json functions are not
    // registered.
    zend_function* function = zend_hash_str_find_ptr(CG(function_table), ZEND_STRL("json_decode"));
    // A user-defined json_decode has no handler to swap, so it is treated as missing.
    return function && function->type == ZEND_INTERNAL_FUNCTION ? &function->internal_function : NULL;
}

static PHP_MINIT_FUNCTION(yarl_test_json_decode_counter)
{
    zend_internal_function* decode = json_decode_function();
    // Returning FAILURE makes module start-up fail, so a count is never silently zero because
    // nothing was hooked.
    if (!decode)
        return FAILURE;
    original_json_decode = decode->handler;
    decode->handler = counted_json_decode;
    return SUCCESS;
}

static PHP_MSHUTDOWN_FUNCTION(yarl_test_json_decode_counter)
{
    zend_internal_function* decode = json_decode_function();
    if (decode)
        decode->handler = original_json_decode;
    return SUCCESS;
}

static zend_module_entry yarl_test_json_decode_counter_module_entry = {
    STANDARD_MODULE_HEADER,
    "yarl_test_json_decode_counter",
    counter_functions,
    PHP_MINIT(yarl_test_json_decode_counter),
    PHP_MSHUTDOWN(yarl_test_json_decode_counter),
    NULL,
    NULL,
    NULL,
    "1.0",
    STANDARD_MODULE_PROPERTIES,
};

ZEND_GET_MODULE(yarl_test_json_decode_counter)
