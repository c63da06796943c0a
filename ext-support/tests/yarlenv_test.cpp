// Test-only module: thin PHP functions over the server-environment functions, which it
// resolves in yarl_deployment.so at load time.
#include "yarl_config.h"
#include "yarl_directives.h"
#include "yarl_host.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

extern "C" {
#include "SAPI.h"
#include "zend_exceptions.h"
#include "zend_ini.h"
}

#include "yarlenv_test_arginfo.h"

namespace {

// Guarded directives of a sibling module: their handler refuses the value "reject".
ZEND_INI_MH(OnUpdateGuarded)
{
    // Returning FAILURE makes the engine reject the value "reject" for either directive. Any other
    // value is accepted.
    return zend_string_equals_literal(new_value, "reject") ? FAILURE : SUCCESS;
}

PHP_INI_BEGIN()
PHP_INI_ENTRY("yarl_test.first", "default", PHP_INI_SYSTEM, OnUpdateGuarded)
PHP_INI_ENTRY("yarl_test.second", "default", PHP_INI_SYSTEM, OnUpdateGuarded)
PHP_INI_END()

const char* text_or_null(const zend_string* text)
{
    // A null PHP string becomes a null C pointer, so the wrapped functions can be tested with a
    // null argument.
    return text ? ZSTR_VAL(text) : nullptr;
}

void return_text_or_null(zval* return_value, const char* text)
{
    if (text) {
        RETVAL_STRING(text);
    } else {
        RETVAL_NULL();
    }
}

typedef int (*open_handler)(void);
// Holds the handler that yarlenv_override_yarl_open replaced. It stays null until that call
// succeeds.
void* previous_open = nullptr;

// The override a module would install: it chains to the host's handler.
int chained_open(void)
{
    // The result is 2 plus the previous handler's result. Over the host's handler, which returns
    // 1, the call yields 3, which shows that the chain ran.
    return 2 + (previous_open ? reinterpret_cast<open_handler>(previous_open)() : 0);
}

const char BUFFER_FILL = '#';
// Extra fill bytes after the usable length, so writes past the end land in the buffer where they
// can be detected.
const size_t BUFFER_GUARD = 16;

// Contents a translation left in a buffer prefilled with BUFFER_FILL: null when untouched.
// Writing past the buffer or leaving it unterminated is a fault of the translation.
void return_buffer_contents(zval* return_value, const std::string& buffer, size_t length)
{
    // return_value must already be an array. A buffer that is still all fill bytes means the call
    // wrote nothing.
    if (buffer.find_first_not_of(BUFFER_FILL) == std::string::npos) {
        add_next_index_null(return_value);
    } else if (buffer.find_first_not_of(BUFFER_FILL, length) != std::string::npos) {
        zend_throw_error(nullptr, "the translation wrote past the end of the buffer");
    } else if (buffer.find('\0') >= length) {
        zend_throw_error(nullptr, "the translation left the buffer unterminated");
    } else {
        // c_str stops at the first NUL, so only the translated text is returned.
        add_next_index_string(return_value, buffer.c_str());
    }
}

} // namespace

ZEND_FUNCTION(yarlenv_config_register_entries)
{
    ZEND_PARSE_PARAMETERS_NONE();
    RETURN_LONG(yarl_config_register_entries());
}

ZEND_FUNCTION(yarlenv_config_hash_init)
{
    ZEND_PARSE_PARAMETERS_NONE();
    RETURN_LONG(yarl_config_hash_init());
}

ZEND_FUNCTION(yarlenv_config_hash_init_scandir)
{
    zend_string* scandir;
    ZEND_PARSE_PARAMETERS_START(1, 1)
        Z_PARAM_STR(scandir)
    ZEND_PARSE_PARAMETERS_END();
    RETURN_LONG(yarl_config_hash_init_scandir(ZSTR_VAL(scandir)));
}

ZEND_FUNCTION(yarlenv_config_parse_ini_files)
{
    ZEND_PARSE_PARAMETERS_NONE();
    RETURN_LONG(yarl_config_parse_ini_files());
}

ZEND_FUNCTION(yarlenv_config_parse_any_ini_file)
{
    zend_string* file;
    ZEND_PARSE_PARAMETERS_START(1, 1)
        Z_PARAM_STR(file)
    ZEND_PARSE_PARAMETERS_END();
    RETURN_LONG(yarl_config_parse_any_ini_file(ZSTR_VAL(file)));
}

ZEND_FUNCTION(yarlenv_config_reload)
{
    ZEND_PARSE_PARAMETERS_NONE();
    RETURN_LONG(yarl_config_reload());
}

ZEND_FUNCTION(yarlenv_config_reload_directive)
{
    zend_string* name;
    ZEND_PARSE_PARAMETERS_START(1, 1)
        Z_PARAM_STR(name)
    ZEND_PARSE_PARAMETERS_END();
    RETURN_LONG(yarl_config_reload_directive(ZSTR_VAL(name)));
}

ZEND_FUNCTION(yarlenv_config_hash_shutdown)
{
    ZEND_PARSE_PARAMETERS_NONE();
    RETURN_LONG(yarl_config_hash_shutdown());
}

ZEND_FUNCTION(yarlenv_config_table)
{
    ZEND_PARSE_PARAMETERS_NONE();
    // A missing table gives PHP null.
    HashTable* table = yarl_config_hash_get();
    if (!table) {
        RETURN_NULL();
    }
    array_init(return_value);
    zend_string* name;
    zval* value;
    ZEND_HASH_FOREACH_STR_KEY_VAL(table, name, value) {
        // Only entries with string keys and string values are copied. Numeric keys and other value
        // types are skipped.
        if (name && Z_TYPE_P(value) == IS_STRING) {
            add_assoc_stringl_ex(return_value, ZSTR_VAL(name), ZSTR_LEN(name), Z_STRVAL_P(value), Z_STRLEN_P(value));
        }
    } ZEND_HASH_FOREACH_END();
}

ZEND_FUNCTION(yarlenv_config_get_entry)
{
    zend_string* name;
    ZEND_PARSE_PARAMETERS_START(1, 1)
        Z_PARAM_STR(name)
    ZEND_PARSE_PARAMETERS_END();
    zval value;
    // The length passed counts the terminating NUL, so "a.b" is passed as 4. A nonzero result or a
    // value that is not a string gives null.
    if (yarl_config_get_entry(ZSTR_VAL(name), unsigned(ZSTR_LEN(name) + 1), &value) != 0 ||
        Z_TYPE(value) != IS_STRING) {
        RETURN_NULL();
    }
    // Returns the same zend_string with an added reference.
    RETURN_STR_COPY(Z_STR(value));
}

ZEND_FUNCTION(yarlenv_cfg_get_string)
{
    zend_string* name;
    ZEND_PARSE_PARAMETERS_START(1, 1)
        Z_PARAM_STR(name)
    ZEND_PARSE_PARAMETERS_END();
    // Starts non-null, so a nonzero result that leaves it unchanged fails the check below.
    char* text = reinterpret_cast<char*>(&name); // must be overwritten either way
    const int result = yarl_cfg_get_string(ZSTR_VAL(name), &text);
    // Result 0 must come with text, and a nonzero result must come with null. Any other pairing
    // throws.
    if ((result == 0) != (text != nullptr)) {
        zend_throw_error(nullptr, "result %d does not match the text handed back", result);
        RETURN_THROWS();
    }
    return_text_or_null(return_value, text);
}

ZEND_FUNCTION(yarlenv_get_ini_opened_path)
{
    ZEND_PARSE_PARAMETERS_NONE();
    RETURN_STRING(yarl_get_ini_opened_path());
}

ZEND_FUNCTION(yarlenv_directives)
{
    ZEND_PARSE_PARAMETERS_NONE();
    // Each text getter is called in table order. A null from a getter becomes a null entry under
    // its name.
    static const struct {
        const char* name;
        const char* (*getter)(void);
    } text_getters[] = {
        {"user_name", yarl_get_user_name},     {"data_dir", yarl_get_data_dir}, {"conf_dir", yarl_get_conf_dir},
        {"temp_dir", yarl_get_temp_dir},       {"install_dir", yarl_get_install_dir},
        {"logs_dir", yarl_get_logs_dir},       {"pid_dir", yarl_get_pid_dir},
    };
    array_init(return_value);
    for (const auto& getter : text_getters) {
        if (const char* text = getter.getter()) {
            add_assoc_string(return_value, getter.name, text);
        } else {
            add_assoc_null(return_value, getter.name);
        }
    }
    add_assoc_long(return_value, "node_id", yarl_get_node_id());
    // The uid and gid are narrowed to int before they are stored as PHP integers.
    add_assoc_long(return_value, "httpd_uid", int(yarl_get_httpd_uid()));
    add_assoc_long(return_value, "httpd_gid", int(yarl_get_httpd_gid()));
}

ZEND_FUNCTION(yarlenv_alloc_translate_path)
{
    zend_string* path;
    zend_long type;
    ZEND_PARSE_PARAMETERS_START(2, 2)
        Z_PARAM_STR_OR_NULL(path)
        Z_PARAM_LONG(type)
    ZEND_PARSE_PARAMETERS_END();
    // stored starts at a local sentinel. If it still points there afterwards, the call handed back
    // nothing and nothing is freed.
    char untouched[] = "untouched";
    char* stored = untouched;
    const int length = yarl_alloc_translate_path(&stored, text_or_null(path), unsigned(type));
    array_init(return_value);
    add_next_index_long(return_value, length);
    if (stored == untouched) {
        add_next_index_null(return_value);
    } else {
        add_next_index_string(return_value, stored);
        // Freed only after add_next_index_string copied the text into the array.
        free(stored);
    }
}

ZEND_FUNCTION(yarlenv_translate_path)
{
    zend_string* path;
    zend_long type;
    zend_long buffer_length;
    ZEND_PARSE_PARAMETERS_START(3, 3)
        Z_PARAM_STR_OR_NULL(path)
        Z_PARAM_LONG(type)
        Z_PARAM_LONG(buffer_length)
    ZEND_PARSE_PARAMETERS_END();
    // A zero or negative length gives no usable bytes here, but the raw value is still passed on,
    // so tests can try invalid lengths while the buffer stays valid.
    const size_t usable = buffer_length > 0 ? size_t(buffer_length) : 0;
    // For example, length 8 gives 24 bytes, all '#'.
    std::string buffer(usable + BUFFER_GUARD, BUFFER_FILL);
    const int result = yarl_translate_path(&buffer[0], int(buffer_length), text_or_null(path), unsigned(type));
    array_init(return_value);
    add_next_index_long(return_value, result);
    return_buffer_contents(return_value, buffer, usable);
}

ZEND_FUNCTION(yarlenv_static_translate_path)
{
    zend_string* path;
    zend_long type;
    ZEND_PARSE_PARAMETERS_START(2, 2)
        Z_PARAM_STR_OR_NULL(path)
        Z_PARAM_LONG(type)
    ZEND_PARSE_PARAMETERS_END();
    return_text_or_null(return_value, yarl_static_translate_path(text_or_null(path), unsigned(type)));
}

ZEND_FUNCTION(yarlenv_check_supported_sapi)
{
    ZEND_PARSE_PARAMETERS_NONE();
    RETURN_LONG(yarl_check_supported_sapi());
}

ZEND_FUNCTION(yarlenv_check_supported_sapi_as)
{
    zend_string* sapi_name;
    ZEND_PARSE_PARAMETERS_START(1, 1)
        Z_PARAM_STR_OR_NULL(sapi_name)
    ZEND_PARSE_PARAMETERS_END();
    // sapi_module.name is swapped for the call and restored right after, so the check sees the
    // given name, or null, only for this call.
    char* real_name = sapi_module.name;
    sapi_module.name = sapi_name ? ZSTR_VAL(sapi_name) : nullptr;
    const int result = yarl_check_supported_sapi();
    sapi_module.name = real_name;
    RETURN_LONG(result);
}

ZEND_FUNCTION(yarlenv_is_fcgi)
{
    ZEND_PARSE_PARAMETERS_NONE();
    RETURN_LONG(yarl_is_fcgi());
}

ZEND_FUNCTION(yarlenv_check_api_no)
{
    zend_string* facility;
    zend_long api_no;
    zend_long my_api_no;
    ZEND_PARSE_PARAMETERS_START(3, 3)
        Z_PARAM_STR(facility)
        Z_PARAM_LONG(api_no)
        Z_PARAM_LONG(my_api_no)
    ZEND_PARSE_PARAMETERS_END();
    RETURN_LONG(yarl_check_api_no(ZSTR_VAL(facility), int(api_no), unsigned(my_api_no)));
}

ZEND_FUNCTION(yarlenv_symbol_exists)
{
    zend_string* name;
    ZEND_PARSE_PARAMETERS_START(1, 1)
        Z_PARAM_STR(name)
    ZEND_PARSE_PARAMETERS_END();
    // Reports only whether the lookup returned a non-null address.
    RETURN_BOOL(yarl_get_symbol_from_parent_process(ZSTR_VAL(name)) != nullptr);
}

ZEND_FUNCTION(yarlenv_symbol_text)
{
    zend_string* name;
    ZEND_PARSE_PARAMETERS_START(1, 1)
        Z_PARAM_STR(name)
    ZEND_PARSE_PARAMETERS_END();
    // Reads the symbol's address as the start of a NUL-terminated C string.
    return_text_or_null(return_value, static_cast<const char*>(yarl_get_symbol_from_parent_process(ZSTR_VAL(name))));
}

ZEND_FUNCTION(yarlenv_load_open_host)
{
    ZEND_PARSE_PARAMETERS_NONE();
    // RTLD_GLOBAL puts the host's symbols into the global scope for later lookups. RTLD_NOW
    // resolves them all at load.
    RETURN_BOOL(dlopen(YARLENV_OPEN_HOST, RTLD_NOW | RTLD_GLOBAL) != nullptr);
}

ZEND_FUNCTION(yarlenv_call_host_open)
{
    ZEND_PARSE_PARAMETERS_NONE();
    // RTLD_DEFAULT searches the global scope, so the function is found only after the host was
    // loaded globally. The result is -1 without it.
    auto call_open = reinterpret_cast<open_handler>(dlsym(RTLD_DEFAULT, "yarlenv_host_call_open"));
    RETURN_LONG(call_open ? call_open() : -1);
}

ZEND_FUNCTION(yarlenv_override_yarl_open)
{
    ZEND_PARSE_PARAMETERS_NONE();
    // An address no handler can have. If old_handler still holds it afterwards, no previous
    // handler was handed back and the override returns false.
    static int untouched;
    void* old_handler = &untouched;
    yarl_override_yarl_open(reinterpret_cast<void*>(chained_open), &old_handler);
    if (old_handler == &untouched) {
        RETURN_FALSE;
    }
    // Kept so that chained_open calls the replaced handler.
    previous_open = old_handler;
    RETURN_TRUE;
}

ZEND_FUNCTION(yarlenv_install_segv_handler)
{
    ZEND_PARSE_PARAMETERS_NONE();
    install_segv_handler();
}

ZEND_FUNCTION(yarlenv_print_backtrace)
{
    ZEND_PARSE_PARAMETERS_NONE();
    print_backtrace();
}

ZEND_FUNCTION(yarlenv_raise)
{
    zend_long signal_number;
    ZEND_PARSE_PARAMETERS_START(1, 1)
        Z_PARAM_LONG(signal_number)
    ZEND_PARSE_PARAMETERS_END();
    // The signal is raised in the PHP process itself.
    raise(int(signal_number));
}

ZEND_FUNCTION(yarlenv_module_path)
{
    ZEND_PARSE_PARAMETERS_NONE();
    Dl_info info;
    // dladdr on this module's own function finds the file of the shared object that contains it.
    if (!dladdr(reinterpret_cast<void*>(&zif_yarlenv_module_path), &info) || !info.dli_fname) {
        zend_throw_error(nullptr, "cannot locate the test module");
        RETURN_THROWS();
    }
    RETURN_STRING(info.dli_fname);
}

namespace {

// A sibling module applies the shared files to its own directives once it has registered them.
PHP_MINIT_FUNCTION(yarlenv_test)
{
    REGISTER_INI_ENTRIES();
    // Its result is ignored, so module startup always succeeds.
    yarl_config_register_entries();
    return SUCCESS;
}

PHP_MSHUTDOWN_FUNCTION(yarlenv_test)
{
    UNREGISTER_INI_ENTRIES();
    return SUCCESS;
}

} // namespace

// The three null slots leave the module with no request startup, request shutdown or info hook.
zend_module_entry yarlenv_test_module_entry = {
    STANDARD_MODULE_HEADER,
    "yarlenv_test",
    ext_functions,
    PHP_MINIT(yarlenv_test),
    PHP_MSHUTDOWN(yarlenv_test),
    nullptr,
    nullptr,
    nullptr,
    "1.0",
    STANDARD_MODULE_PROPERTIES,
};

// Defines the entry point PHP calls to load this module.
ZEND_GET_MODULE(yarlenv_test)
