// Shared configuration files, read with the engine's own ini parser into a persistent
// table that lives for the process.
#include "yarl_config.h"

#include "yarl_directives.h"
#include "yarl_php_ini.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

extern "C" {
#include "php_ini.h"
#include "zend_ini.h"
#include "zend_ini_scanner.h"
}

namespace {

// It is read from php.ini through phpIniText, and it names one shared file, relative to the
// configuration directory.
const char* const INI_FILE_DIRECTIVE = "yarl.ini_file";
// When both directives are set, this one wins, because yarl_config_parse_ini_files checks it
// first.
const char* const INI_SCANDIR_DIRECTIVE = "yarl.ini_scandir";
// This size bounds every joined path: snprintf needs room for the text plus its NUL, so a join of
// 4096 characters or more is refused rather than cut short.
const size_t PATH_BUFFER_SIZE = 4096;

// Sibling components read their settings from the same files; only the family's own
// directives are taken, so a shared file cannot reconfigure unrelated parts of the engine.
const char* const FAMILY_PREFIXES[] = {"yarl_", "yarl.", "yps.", "yds.", "java.", "mod_cluster."};
// Names shorter than this are rejected before any prefix is tried. For example, "yds.x" has 5
// characters and passes, while "yds." alone has 4 and fails.
const size_t MIN_NAME_LENGTH = 5;

// Directives a reload may change: the shared directories and ids, and this module's own.
const char* const reload_directives[] = {
    YARL_USER_NAME_DIRECTIVE,
    YARL_DATA_DIR_DIRECTIVE,
    YARL_CONF_DIR_DIRECTIVE,
    YARL_TEMP_DIR_DIRECTIVE,
    YARL_INSTALL_DIR_DIRECTIVE,
    YARL_LOG_DIR_DIRECTIVE,
    YARL_PID_DIR_DIRECTIVE,
    YARL_NODE_ID,
    YARL_HTTPD_UID_DIRECTIVE,
    YARL_HTTPD_GID_DIRECTIVE,
    "yarl_deployment.daemon_connection_timeout",
    "yarl_deployment.default_binding",
    "yarl_deployment.log_verbosity_level",
    "yarl_deployment.log_rotation_size",
};

// Maps a name to a persistent string. The last argument of the init call makes the table
// persistent, so it lasts for the whole process.
HashTable yarl_configuration_hash;
// Guards destruction and re-creation. While it is 0, yarl_config_hash_get reads the files on
// demand.
int yarl_configuration_hash_initialized = 0;
// Used only as a set of names held as empty elements. It is built once and survives rebuilds of
// the configuration table.
HashTable directives_preg;
int directives_preg_initialized = 0;
// yarl_config_reload sets this flag and the shown code never clears it. From then on, every parse,
// including a full rebuild, stores only directives that are in the reload set.
int yarl_config_reload_flag = 0;
// Holds the file or scan directory located last. A join that does not fit leaves the previous text
// in place.
char yarl_ini_opened_path[PATH_BUFFER_SIZE] = "";
// Cleared after the first unreadable-file warning. Every later failure then returns -1 without a
// message.
int show_error_message = 1;

// Releases string values with the persistent flag, matching the persistent zend_string_init in the
// parser callback.
void pvalue_config_destructor(zval* value)
{
    if (Z_TYPE_P(value) == IS_STRING) {
        zend_string_release_ex(Z_STR_P(value), 1);
    }
}

// Builds the set only once; later calls return at once, so only yarl_config_hash_shutdown frees
// it.
void create_reload_set()
{
    if (directives_preg_initialized) {
        return;
    }
    // Sized for the 14 names and created persistent. There is no destructor because the elements
    // carry no value.
    zend_hash_init(&directives_preg, sizeof reload_directives / sizeof *reload_directives, nullptr, nullptr, 1);
    for (const char* name : reload_directives) {
        // Adding a name that is already present fails without effect, so a duplicate in the list
        // does no harm.
        zend_hash_str_add_empty_element(&directives_preg, name, strlen(name));
    }
    directives_preg_initialized = 1;
}

// Destroying the old table releases every stored value through pvalue_config_destructor before an
// empty table replaces it.
void create_empty_table()
{
    if (yarl_configuration_hash_initialized) {
        zend_hash_destroy(&yarl_configuration_hash);
    }
    zend_hash_init(&yarl_configuration_hash, 8, nullptr, pvalue_config_destructor, 1);
    yarl_configuration_hash_initialized = 1;
}

// Matches on the prefix only. For example, "yarl.ini_file" passes through "yarl.", and "java.home"
// passes through "java.".
bool is_family_directive(const char* name, size_t length)
{
    if (length < MIN_NAME_LENGTH) {
        return false;
    }
    for (const char* prefix : FAMILY_PREFIXES) {
        if (strncmp(name, prefix, strlen(prefix)) == 0) {
            return true;
        }
    }
    return false;
}

// zend_parse_ini_file calls this for each element it parses. zend_hash_str_update replaces any
// earlier value under the same name, so a later line or file overrides an earlier one.
void yarl_config_ini_hash_parser_cb(zval* name, zval* value, zval*, int callback_type, void*)
{
    // Section headers, "x[] = ..." entries and bare names carry no plain value.
    if (callback_type != ZEND_INI_PARSER_ENTRY || !value || Z_TYPE_P(name) != IS_STRING ||
        Z_TYPE_P(value) != IS_STRING) {
        return;
    }
    if (!is_family_directive(Z_STRVAL_P(name), Z_STRLEN_P(name))) {
        return;
    }
    // During a reload, names outside the reload set are not stored.
    if (yarl_config_reload_flag && !yarl_config_reload_directive(Z_STRVAL_P(name))) {
        return;
    }
    zval stored;
    // Copied as a persistent string so that it matches the table and its destructor.
    ZVAL_STR(&stored, zend_string_init(Z_STRVAL_P(value), Z_STRLEN_P(value), 1));
    zend_hash_str_update(&yarl_configuration_hash, Z_STRVAL_P(name), Z_STRLEN_P(name), &stored);
}

// Joins "directory/name"; false when it does not fit the buffer.
bool join_path(char (&path)[PATH_BUFFER_SIZE], const char* directory, const char* name)
{
    // snprintf returns the length the text would need, so a result at or above the buffer size
    // means the text was cut short.
    const int length = snprintf(path, sizeof path, "%s%c%s", directory, DIR_SEPARATOR, name);
    return length >= 0 && size_t(length) < sizeof path;
}

// Joins "directory/name" into the opened-path buffer, which keeps its text when it does not fit.
bool join_located_path(const char* directory, const char* name)
{
    char path[PATH_BUFFER_SIZE];
    if (!join_path(path, directory, name)) {
        return false;
    }
    // The copy happens only after the whole join succeeded, so a failure never leaves a
    // half-written path in the shared buffer.
    memcpy(yarl_ini_opened_path, path, sizeof path);
    return true;
}

// Locates the file or scan directory (`kind`) named by `directive` below the configuration
// directory, into the opened-path buffer; false after an error report when it cannot.
bool locate(const char* conf_dir, const char* directive, const char* name, const char* kind)
{
    // Both the file and the scan directory are found below the configuration directory, so without
    // it neither can be located.
    if (!conf_dir) {
        zend_error(E_ERROR, "%s was specified (%s), but %s was not: can't locate the %s", directive, name,
                   YARL_CONF_DIR_DIRECTIVE, kind);
        return false;
    }
    if (!join_located_path(conf_dir, name)) {
        zend_error(E_ERROR, "%s path too long (%s: %s, %s: %s)", kind, YARL_CONF_DIR_DIRECTIVE, conf_dir, directive,
                   name);
        return false;
    }
    return true;
}

// Hands a value to a registered directive the way the engine does at start-up: through the
// directive's handler, which may refuse it.
void apply_to_registered_directive(zend_string* name, zend_string* value)
{
    // Only directives some extension has registered are changed; unknown names are skipped.
    auto* entry = static_cast<zend_ini_entry*>(zend_hash_find_ptr(EG(ini_directives), name));
    if (!entry) {
        return;
    }
    zend_string* copy = zend_string_init(ZSTR_VAL(value), ZSTR_LEN(value), 1);
    // With every bit set, this value passes any stage check a handler makes.
    const int all_stages = -1;
    // An entry without a handler takes the value as it is. If a handler refuses the value, the old
    // value stays and the copy is freed.
    if (entry->on_modify &&
        entry->on_modify(entry, copy, entry->mh_arg1, entry->mh_arg2, entry->mh_arg3, all_stages) != SUCCESS) {
        zend_string_release_ex(copy, 1);
        return;
    }
    if (entry->value) {
        zend_string_release(entry->value);
    }
    entry->value = copy;
}

} // namespace

extern "C" {

// The init call marks the table initialized before it parses, so only the first failed read
// returns null. Later calls return the table, empty or partly filled.
HashTable* yarl_config_hash_get(void)
{
    if (!yarl_configuration_hash_initialized && yarl_config_hash_init() != 0) {
        return nullptr;
    }
    return &yarl_configuration_hash;
}

// The reload set must exist before parsing, because the callback consults it when the reload flag
// is set.
int yarl_config_hash_init(void)
{
    create_reload_set();
    create_empty_table();
    return yarl_config_parse_ini_files();
}

// Returns -1 when no table exists yet. A single ini file is read into the current table without
// clearing it, whereas a scan directory rebuilds the table.
int yarl_config_parse_ini_files(void)
{
    if (!yarl_configuration_hash_initialized) {
        return -1;
    }
    const char* conf_dir = yarlenv::phpIniText(YARL_CONF_DIR_DIRECTIVE);
    if (const char* scandir = yarlenv::phpIniText(INI_SCANDIR_DIRECTIVE)) {
        if (!locate(conf_dir, INI_SCANDIR_DIRECTIVE, scandir, "scandir")) {
            return -1;
        }
        // yarl_config_hash_init_scandir never writes this buffer, so yarl_get_ini_opened_path goes
        // on reporting the directory.
        return yarl_config_hash_init_scandir(yarl_ini_opened_path);
    }
    if (const char* ini_file = yarlenv::phpIniText(INI_FILE_DIRECTIVE)) {
        if (!locate(conf_dir, INI_FILE_DIRECTIVE, ini_file, "ini file")) {
            return -1;
        }
        return yarl_config_parse_any_ini_file(yarl_ini_opened_path);
    }
    // Nothing to read: the table stays empty.
    return 0;
}

// The table is cleared before any check, so a null name or a directory that cannot be opened
// leaves the table empty.
int yarl_config_hash_init_scandir(const char* scandir_name)
{
    create_reload_set();
    create_empty_table();
    if (!scandir_name) {
        return -1;
    }
    DIR* directory = opendir(scandir_name);
    if (!directory) {
        zend_error(E_WARNING, "Failed to open the scandir [%s]: %s", scandir_name, strerror(errno));
        return -1;
    }
    // The order of readdir is not specified. When two files set the same directive, which value is
    // kept depends on that order.
    while (const dirent* entry = readdir(directory)) {
        // Only names whose last dot begins exactly ".ini" are read: "a.ini" is read, but
        // "a.ini.bak" and "ini" are not.
        const char* suffix = strrchr(entry->d_name, '.');
        if (!suffix || strcmp(suffix, ".ini") != 0) {
            continue;
        }
        char path[PATH_BUFFER_SIZE];
        if (!join_path(path, scandir_name, entry->d_name)) {
            zend_error(E_WARNING, "Will not parse [%s]: the path is too long", entry->d_name);
            continue;
        }
        // A file that cannot be read is skipped, and the scan still returns 0.
        yarl_config_parse_any_ini_file(path);
    }
    if (closedir(directory) != 0) {
        zend_error(E_WARNING, "Failed to close the scandir [%s]: %s", scandir_name, strerror(errno));
    }
    return 0;
}

int yarl_config_parse_any_ini_file(const char* ini_filename)
{
    if (!ini_filename) {
        return -1;
    }
    FILE* file = nullptr;
    struct stat info;
    // A failed stat leaves its errno for the warning. A directory is turned away by setting EISDIR
    // so that the warning names the cause.
    if (stat(ini_filename, &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            errno = EISDIR;
        } else {
            file = fopen(ini_filename, "r");
        }
    }
    if (!file) {
        // One warning per process is enough to point at a broken installation.
        if (show_error_message) {
            show_error_message = 0;
            zend_error(E_WARNING, "Failed to read yarl.ini file [%s], %s", ini_filename, strerror(errno));
        }
        return -1;
    }
    zend_file_handle handle;
    // The handle takes ownership of the FILE*, so destroying the handle closes the file.
    zend_stream_init_fp(&handle, file, ini_filename);
    zend_parse_ini_file(&handle, 1, ZEND_INI_SCANNER_NORMAL, yarl_config_ini_hash_parser_cb, nullptr);
    zend_destroy_file_handle(&handle);
    return 0;
}

// Calling yarl_config_hash_get first means the files are read before any value is applied.
int yarl_config_register_entries(void)
{
    HashTable* table = yarl_config_hash_get();
    if (!table) {
        return -1;
    }
    zend_string* name;
    zval* value;
    ZEND_HASH_FOREACH_STR_KEY_VAL(table, name, value) {
        if (name && Z_TYPE_P(value) == IS_STRING) {
            apply_to_registered_directive(name, Z_STR_P(value));
        }
    } ZEND_HASH_FOREACH_END();
    return 0;
}

// Looks in the shared table first and then in php.ini through cfg_get_entry. Because name_length
// counts the NUL, "yarl.conf_dir" comes in with 14 and is looked up with 13; a length of 0 looks
// up the empty key.
int yarl_config_get_entry(const char* name, unsigned int name_length, zval* contents)
{
    if (!name || !contents) {
        return -1;
    }
    const size_t key_length = name_length > 0 ? name_length - 1 : 0;
    HashTable* table = yarl_config_hash_get();
    zval* value = table ? zend_hash_str_find(table, name, key_length) : nullptr;
    if (!value) {
        value = cfg_get_entry(name, key_length);
    }
    if (!value) {
        return -1;
    }
    // No reference is added, so contents stays valid only as long as the table entry does, for
    // example until the next rebuild.
    ZVAL_COPY_VALUE(contents, value);
    return 0;
}

// Unlike yarl_config_get_entry, this has no php.ini fallback and takes its length from strlen. The
// returned text stays valid only until that entry is replaced or the table is rebuilt.
int yarl_cfg_get_string(const char* varname, char** result)
{
    if (!result) {
        return -1;
    }
    HashTable* table = varname ? yarl_config_hash_get() : nullptr;
    zval* value = table ? zend_hash_str_find(table, varname, strlen(varname)) : nullptr;
    if (!value || Z_TYPE_P(value) != IS_STRING) {
        *result = nullptr;
        return -1;
    }
    *result = Z_STRVAL_P(value);
    return 0;
}

// The flag is set before reading so that the callback filters names. The values are applied only
// when the reading returned 0.
int yarl_config_reload(void)
{
    yarl_config_reload_flag = 1;
    const int read = yarl_configuration_hash_initialized ? yarl_config_parse_ini_files() : yarl_config_hash_init();
    return read == 0 ? yarl_config_register_entries() : -1;
}

int yarl_config_reload_directive(const char* name)
{
    // Returns 0 for a null name and while the reload set has not been built.
    return directives_preg_initialized && name && zend_hash_str_exists(&directives_preg, name, strlen(name)) ? 1 : 0;
}

// The reload flag and the opened path are kept, and the next yarl_config_hash_get reads the files
// again.
int yarl_config_hash_shutdown(void)
{
    if (yarl_configuration_hash_initialized) {
        zend_hash_destroy(&yarl_configuration_hash);
        yarl_configuration_hash_initialized = 0;
    }
    if (directives_preg_initialized) {
        zend_hash_destroy(&directives_preg);
        directives_preg_initialized = 0;
    }
    return 0;
}

// Returns the buffer itself, whose text changes on the next successful locate.
const char* yarl_get_ini_opened_path(void)
{
    return yarl_ini_opened_path;
}

} // extern "C"
