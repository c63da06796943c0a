/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: dc3e89fdde3fb0534aa98066667ac8fd7a51955f */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_yarlenv_config_register_entries, 0, 0, IS_LONG, 0)
ZEND_END_ARG_INFO()

#define arginfo_yarlenv_config_hash_init arginfo_yarlenv_config_register_entries

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_yarlenv_config_hash_init_scandir, 0, 1, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, scandir, IS_STRING, 0)
ZEND_END_ARG_INFO()

#define arginfo_yarlenv_config_parse_ini_files arginfo_yarlenv_config_register_entries

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_yarlenv_config_parse_any_ini_file, 0, 1, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, file, IS_STRING, 0)
ZEND_END_ARG_INFO()

#define arginfo_yarlenv_config_reload arginfo_yarlenv_config_register_entries

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_yarlenv_config_reload_directive, 0, 1, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, name, IS_STRING, 0)
ZEND_END_ARG_INFO()

#define arginfo_yarlenv_config_hash_shutdown arginfo_yarlenv_config_register_entries

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_yarlenv_config_table, 0, 0, IS_ARRAY, 1)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_yarlenv_config_get_entry, 0, 1, IS_STRING, 1)
	ZEND_ARG_TYPE_INFO(0, name, IS_STRING, 0)
ZEND_END_ARG_INFO()

#define arginfo_yarlenv_cfg_get_string arginfo_yarlenv_config_get_entry

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_yarlenv_get_ini_opened_path, 0, 0, IS_STRING, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_yarlenv_directives, 0, 0, IS_ARRAY, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_yarlenv_alloc_translate_path, 0, 2, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO(0, path, IS_STRING, 1)
	ZEND_ARG_TYPE_INFO(0, type, IS_LONG, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_yarlenv_translate_path, 0, 3, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO(0, path, IS_STRING, 1)
	ZEND_ARG_TYPE_INFO(0, type, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, buffer_length, IS_LONG, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_yarlenv_static_translate_path, 0, 2, IS_STRING, 1)
	ZEND_ARG_TYPE_INFO(0, path, IS_STRING, 1)
	ZEND_ARG_TYPE_INFO(0, type, IS_LONG, 0)
ZEND_END_ARG_INFO()

#define arginfo_yarlenv_check_supported_sapi arginfo_yarlenv_config_register_entries

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_yarlenv_check_supported_sapi_as, 0, 1, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, sapi_name, IS_STRING, 1)
ZEND_END_ARG_INFO()

#define arginfo_yarlenv_is_fcgi arginfo_yarlenv_config_register_entries

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_yarlenv_check_api_no, 0, 3, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, facility, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, api_no, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, my_api_no, IS_LONG, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_yarlenv_symbol_exists, 0, 1, _IS_BOOL, 0)
	ZEND_ARG_TYPE_INFO(0, name, IS_STRING, 0)
ZEND_END_ARG_INFO()

#define arginfo_yarlenv_symbol_text arginfo_yarlenv_config_get_entry

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_yarlenv_load_open_host, 0, 0, _IS_BOOL, 0)
ZEND_END_ARG_INFO()

#define arginfo_yarlenv_call_host_open arginfo_yarlenv_config_register_entries

#define arginfo_yarlenv_override_yarl_open arginfo_yarlenv_load_open_host

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_yarlenv_install_segv_handler, 0, 0, IS_VOID, 0)
ZEND_END_ARG_INFO()

#define arginfo_yarlenv_print_backtrace arginfo_yarlenv_install_segv_handler

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_yarlenv_raise, 0, 1, IS_VOID, 0)
	ZEND_ARG_TYPE_INFO(0, signal, IS_LONG, 0)
ZEND_END_ARG_INFO()

#define arginfo_yarlenv_module_path arginfo_yarlenv_get_ini_opened_path


ZEND_FUNCTION(yarlenv_config_register_entries);
/* Declares the zif_ handler behind the PHP function yarlenv_config_hash_init; its arginfo is an
   alias of the register_entries one, so from PHP it takes no arguments and returns int. */
ZEND_FUNCTION(yarlenv_config_hash_init);
/* Takes one required, non-nullable string, scandir, and returns int. */
ZEND_FUNCTION(yarlenv_config_hash_init_scandir);
/* Shares the no-argument, int-returning arginfo through an alias. */
ZEND_FUNCTION(yarlenv_config_parse_ini_files);
/* Takes one required string, file, and returns int. */
ZEND_FUNCTION(yarlenv_config_parse_any_ini_file);
/* Has no arguments and returns int, through the same alias as register_entries. */
ZEND_FUNCTION(yarlenv_config_reload);
/* Takes one required string, name, and returns int. */
ZEND_FUNCTION(yarlenv_config_reload_directive);
/* Has no arguments and returns int. */
ZEND_FUNCTION(yarlenv_config_hash_shutdown);
/* Has no arguments; its declared return type is an array that may also be null. */
ZEND_FUNCTION(yarlenv_config_table);
/* Takes one required string, name, and returns either a string or null. */
ZEND_FUNCTION(yarlenv_config_get_entry);
/* Its arginfo is an alias of get_entry's, so it has the same signature: one string in, a string or
   null out. */
ZEND_FUNCTION(yarlenv_cfg_get_string);
/* Has no arguments and returns a string that is never null. */
ZEND_FUNCTION(yarlenv_get_ini_opened_path);
/* Has no arguments and returns an array that is never null. */
ZEND_FUNCTION(yarlenv_directives);
/* Both arguments are required: path, a string that may be null, and type, an int; it returns an
   array. */
ZEND_FUNCTION(yarlenv_alloc_translate_path);
/* All three arguments are required: a nullable string path, an int type and an int buffer_length;
   it returns an array. */
ZEND_FUNCTION(yarlenv_translate_path);
/* Takes a nullable string path and an int type, and returns a string or null. */
ZEND_FUNCTION(yarlenv_static_translate_path);
/* Has no arguments and returns int. */
ZEND_FUNCTION(yarlenv_check_supported_sapi);
/* Takes one required argument, sapi_name, which may be null, and returns int. */
ZEND_FUNCTION(yarlenv_check_supported_sapi_as);
/* Has no arguments and returns int, through the register_entries alias. */
ZEND_FUNCTION(yarlenv_is_fcgi);
/* All three arguments are required: a string facility and the ints api_no and my_api_no; it
   returns int. */
ZEND_FUNCTION(yarlenv_check_api_no);
/* Takes one required string, name, and returns bool. */
ZEND_FUNCTION(yarlenv_symbol_exists);
/* Uses get_entry's arginfo: one string argument, and a string or null as the result. */
ZEND_FUNCTION(yarlenv_symbol_text);
/* Has no arguments and returns bool. */
ZEND_FUNCTION(yarlenv_load_open_host);
/* Has no arguments and returns int. */
ZEND_FUNCTION(yarlenv_call_host_open);
/* Its arginfo is an alias of load_open_host's, so it has no arguments and returns bool. */
ZEND_FUNCTION(yarlenv_override_yarl_open);
/* Has no arguments and is declared void, so a PHP caller receives null. */
ZEND_FUNCTION(yarlenv_install_segv_handler);
/* Shares the void, no-argument arginfo of install_segv_handler. */
ZEND_FUNCTION(yarlenv_print_backtrace);
/* Takes one required int, signal, and is declared void. */
ZEND_FUNCTION(yarlenv_raise);
/* Its arginfo is an alias of get_ini_opened_path's: no arguments and a non-null string result. */
ZEND_FUNCTION(yarlenv_module_path);


/* Each ZEND_FE entry pairs a handler with its arginfo, so the PHP-visible name, parameter count
   and types all come from this table. ZEND_FE_END adds the zero entry that ends the list. A
   handler declared above but left out of this table cannot be called from PHP. */
static const zend_function_entry ext_functions[] = {
	ZEND_FE(yarlenv_config_register_entries, arginfo_yarlenv_config_register_entries)
	ZEND_FE(yarlenv_config_hash_init, arginfo_yarlenv_config_hash_init)
	ZEND_FE(yarlenv_config_hash_init_scandir, arginfo_yarlenv_config_hash_init_scandir)
	ZEND_FE(yarlenv_config_parse_ini_files, arginfo_yarlenv_config_parse_ini_files)
	ZEND_FE(yarlenv_config_parse_any_ini_file, arginfo_yarlenv_config_parse_any_ini_file)
	ZEND_FE(yarlenv_config_reload, arginfo_yarlenv_config_reload)
	ZEND_FE(yarlenv_config_reload_directive, arginfo_yarlenv_config_reload_directive)
	ZEND_FE(yarlenv_config_hash_shutdown, arginfo_yarlenv_config_hash_shutdown)
	ZEND_FE(yarlenv_config_table, arginfo_yarlenv_config_table)
	ZEND_FE(yarlenv_config_get_entry, arginfo_yarlenv_config_get_entry)
	ZEND_FE(yarlenv_cfg_get_string, arginfo_yarlenv_cfg_get_string)
	ZEND_FE(yarlenv_get_ini_opened_path, arginfo_yarlenv_get_ini_opened_path)
	ZEND_FE(yarlenv_directives, arginfo_yarlenv_directives)
	ZEND_FE(yarlenv_alloc_translate_path, arginfo_yarlenv_alloc_translate_path)
	ZEND_FE(yarlenv_translate_path, arginfo_yarlenv_translate_path)
	ZEND_FE(yarlenv_static_translate_path, arginfo_yarlenv_static_translate_path)
	ZEND_FE(yarlenv_check_supported_sapi, arginfo_yarlenv_check_supported_sapi)
	ZEND_FE(yarlenv_check_supported_sapi_as, arginfo_yarlenv_check_supported_sapi_as)
	ZEND_FE(yarlenv_is_fcgi, arginfo_yarlenv_is_fcgi)
	ZEND_FE(yarlenv_check_api_no, arginfo_yarlenv_check_api_no)
	ZEND_FE(yarlenv_symbol_exists, arginfo_yarlenv_symbol_exists)
	ZEND_FE(yarlenv_symbol_text, arginfo_yarlenv_symbol_text)
	ZEND_FE(yarlenv_load_open_host, arginfo_yarlenv_load_open_host)
	ZEND_FE(yarlenv_call_host_open, arginfo_yarlenv_call_host_open)
	ZEND_FE(yarlenv_override_yarl_open, arginfo_yarlenv_override_yarl_open)
	ZEND_FE(yarlenv_install_segv_handler, arginfo_yarlenv_install_segv_handler)
	ZEND_FE(yarlenv_print_backtrace, arginfo_yarlenv_print_backtrace)
	ZEND_FE(yarlenv_raise, arginfo_yarlenv_raise)
	ZEND_FE(yarlenv_module_path, arginfo_yarlenv_module_path)
	ZEND_FE_END
};
