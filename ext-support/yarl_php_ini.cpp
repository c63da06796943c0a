/*
 * Looks up a directive in the engine's loaded configuration, giving its text only for string
 * entries.
 */
#include "yarl_php_ini.h"

#include <cstring>

extern "C" {
#include "php.h"
#include "php_ini.h"
}

namespace yarlenv {

const char* phpIniText(const char* name)
{
    // A null name gives null without any lookup.
    zval* value = name ? cfg_get_entry(name, strlen(name)) : nullptr;
    return value && Z_TYPE_P(value) == IS_STRING ? Z_STRVAL_P(value) : nullptr;
}

} // namespace yarlenv
