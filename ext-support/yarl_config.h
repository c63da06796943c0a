#ifndef YARL_CONFIG_H
#define YARL_CONFIG_H

// Shared configuration files: the product family's ini files beside php.ini, located by
// "yarl.conf_dir" with "yarl.ini_file" or "yarl.ini_scandir" (read from php.ini only).
// Their family directives are kept in a process-wide table that answers lookups before
// php.ini and overrides the engine's registered directives.
// Results are 0 for success and -1 for failure unless stated otherwise.

#include "yarl_export.h"

#ifdef __cplusplus
extern "C" {
#endif
#include "php.h"
#ifdef __cplusplus
}
#endif

YARL_BEGIN_C_DECLS

// Reads the shared files on first use and applies every value to the engine's registered
// directive of the same name, through its on-modify handler (a rejected value is dropped).
YARL_EXPORT int yarl_config_register_entries(void);

// Copies the value of `name` (name_length counts the terminating NUL) into *contents: from
// the shared table, else from php.ini. The text stays owned by its table: do not free it.
YARL_EXPORT int yarl_config_get_entry(const char* name, unsigned int name_length, zval* contents);

// *result is the text of `varname` in the shared table alone, or null (and -1).
YARL_EXPORT int yarl_cfg_get_string(const char* varname, char** result);

// The shared table, read on first use; null when that first reading fails.
YARL_EXPORT HashTable* yarl_config_hash_get(void);

// Rebuilds the table from scratch and reads the located file or scan directory.
YARL_EXPORT int yarl_config_hash_init(void);

// Locates the shared file or scan directory from php.ini and reads it into the table.
YARL_EXPORT int yarl_config_parse_ini_files(void);

// Rebuilds the table from every "*.ini" file of the directory, in directory order.
YARL_EXPORT int yarl_config_hash_init_scandir(const char* scandir_name);

// Adds the family directives of one ini file to the table.
YARL_EXPORT int yarl_config_parse_any_ini_file(const char* ini_filename);

// Re-reads the shared files, keeping only reloadable directives, and applies them.
YARL_EXPORT int yarl_config_reload(void);

// 1 when a reload may change the directive `name`, else 0.
YARL_EXPORT int yarl_config_reload_directive(const char* name);

// Frees the table and the reload set; the next lookup reads the files again.
YARL_EXPORT int yarl_config_hash_shutdown(void);

// The file or scan directory last located, or the empty text.
YARL_EXPORT const char* yarl_get_ini_opened_path(void);

YARL_END_C_DECLS

#endif
