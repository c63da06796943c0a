#ifndef PHP_EXT_H
#define PHP_EXT_H

#include <stdint.h>

// Records through which the server's extension manager loads the module as an engine
// extension and learns what it is compatible with.

enum php_ext_conflict_type {
    CONFLICT_END_LIST = 0,
    CONFLICT_NOLOAD = 1,
    CONFLICT_LOAD_AFTER = 2,
    CONFLICT_LOAD_BEFORE = 3
};

enum php_ext_version_type {
    CONFLICT_VERSION_EXACT = 0,
    CONFLICT_VERSION_BELOW = 1,
    CONFLICT_VERSION_EXACT_OR_ABOVE = 2,
    CONFLICT_VERSION_ANY = 3
};

struct php_ext_conflict_entry {
    enum php_ext_conflict_type conflict_type;
    enum php_ext_version_type version_type;
    int32_t version;
    const char* product;
};

struct php_ext_compat_record {
    uint32_t ext_compat_api;
    const char* whoami;
    int32_t api_version;
    const struct php_ext_conflict_entry* conflicts;
};

#define PHP_EXT_COMPAT_API 0x77454BD5u

#endif
