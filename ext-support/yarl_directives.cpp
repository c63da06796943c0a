// Getters of the shared directives and translation of paths below the shared directories.
#include "yarl_directives.h"

#include "yarl_config.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// The directive of each _YARL_DIR_TYPE, in enumeration order.
const char* const yarl_dir[] = {
    YARL_INSTALL_DIR_DIRECTIVE,
    YARL_PID_DIR_DIRECTIVE,
    YARL_TEMP_DIR_DIRECTIVE,
    YARL_CONF_DIR_DIRECTIVE,
    YARL_LOG_DIR_DIRECTIVE,
    YARL_DATA_DIR_DIRECTIVE,
};
// The array has 6 entries, and any type at or beyond 6 yields no directory.
const unsigned int DIR_TYPE_COUNT = sizeof yarl_dir / sizeof *yarl_dir;

// Every yarl_static_translate_path call shares this buffer, so each call overwrites the previous
// result.
char internal_path_buffer[4096];

// The text of a shared directive, or null when it is not set.
const char* directive_text(const char* name)
{
    zval value;
    // The length includes the terminating NUL, as yarl_config_get_entry expects, and the text
    // returned belongs to the table it came from.
    if (yarl_config_get_entry(name, strlen(name) + 1, &value) != 0 || Z_TYPE(value) != IS_STRING) {
        return nullptr;
    }
    return Z_STRVAL(value);
}

long directive_number(const char* text)
{
    // Parses in base 10 without any error check: text that is not a number gives 0, and "42abc"
    // gives 42.
    return strtol(text, nullptr, 10);
}

const char* directory_of(unsigned int type)
{
    // type indexes yarl_dir; for example, 3 selects the configuration directory.
    return type < DIR_TYPE_COUNT ? directive_text(yarl_dir[type]) : nullptr;
}

} // namespace

extern "C" {

const char* yarl_get_user_name(void)
{
    return directive_text(YARL_USER_NAME_DIRECTIVE);
}

const char* yarl_get_data_dir(void)
{
    return directive_text(YARL_DATA_DIR_DIRECTIVE);
}

const char* yarl_get_conf_dir(void)
{
    return directive_text(YARL_CONF_DIR_DIRECTIVE);
}

const char* yarl_get_temp_dir(void)
{
    return directive_text(YARL_TEMP_DIR_DIRECTIVE);
}

const char* yarl_get_install_dir(void)
{
    return directive_text(YARL_INSTALL_DIR_DIRECTIVE);
}

const char* yarl_get_logs_dir(void)
{
    return directive_text(YARL_LOG_DIR_DIRECTIVE);
}

const char* yarl_get_pid_dir(void)
{
    return directive_text(YARL_PID_DIR_DIRECTIVE);
}

int yarl_get_node_id(void)
{
    const char* text = directive_text(YARL_NODE_ID);
    return text ? int(directive_number(text)) : 0;
}

uid_t yarl_get_httpd_uid(void)
{
    const char* text = directive_text(YARL_HTTPD_UID_DIRECTIVE);
    // The value -1 cast to uid_t stands for "not set".
    return text ? uid_t(directive_number(text)) : uid_t(-1);
}

gid_t yarl_get_httpd_gid(void)
{
    const char* text = directive_text(YARL_HTTPD_GID_DIRECTIVE);
    // Without its own directive, the gid falls back to the uid: uid 48 gives gid 48, and when
    // neither is set the result is (gid_t)-1.
    return text ? gid_t(directive_number(text)) : gid_t(yarl_get_httpd_uid());
}

int yarl_get_httpd_owner(const char* log_file, uid_t* uid, gid_t* gid)
{
    // A configured uid wins. Otherwise the owner of the directory that holds the log file is used.
    if (yarl_get_httpd_uid() != uid_t(-1)) {
        *uid = yarl_get_httpd_uid();
        *gid = yarl_get_httpd_gid();
        return 0;
    }
    if (!log_file) {
        return -1;
    }
    std::string directory(log_file);
    // Keeps the text up to and including the last separator, so "/var/log/x.log" becomes
    // "/var/log/". With no separator, npos + 1 wraps to 0, the string becomes empty and the
    // function returns -1.
    directory.erase(std::min(directory.size(), directory.find_last_of(DIR_SEPARATOR) + 1));
    struct stat info;
    // Directories owned by root are rejected.
    if (directory.empty() || stat(directory.c_str(), &info) != 0 || info.st_uid == 0) {
        return -1;
    }
    *uid = info.st_uid;
    *gid = info.st_gid;
    return 0;
}

int yarl_translate_path(char* buff, int buff_len, const char* path, unsigned int type)
{
    // A null buffer or a length that is not positive gives size 0, so snprintf writes nothing and
    // only measures.
    const size_t size = buff && buff_len > 0 ? size_t(buff_len) : 0;
    if (!path) {
        path = "";
    }
    // An absolute path is returned unchanged and type is ignored. A null path becomes "", which is
    // relative.
    if (path[0] == DIR_SEPARATOR) {
        return snprintf(buff, size, "%s", path);
    }
    const char* directory = directory_of(type);
    if (!directory) {
        // Returns 0 for an unknown type or an unset directory, the same result as an empty path.
        return 0;
    }
    return snprintf(buff, size, "%s%c%s", directory, DIR_SEPARATOR, path);
}

int yarl_alloc_translate_path(char** buffptr, const char* path, unsigned int type)
{
    // The first call measures and the second writes. For example, "a.log" below "/var/log"
    // measures 14 and allocates 15; the caller frees the result with free.
    const int length = buffptr ? yarl_translate_path(nullptr, 0, path, type) : 0;
    char* translated = length > 0 ? static_cast<char*>(malloc(size_t(length) + 1)) : nullptr;
    if (!translated) {
        return 0;
    }
    yarl_translate_path(translated, length + 1, path, type);
    *buffptr = translated;
    return length;
}

const char* yarl_static_translate_path(const char* path, unsigned int type)
{
    // A result of 0, from an unknown type or an unset directory, also yields null here.
    const int length = yarl_translate_path(internal_path_buffer, sizeof internal_path_buffer, path, type);
    // A cut-off path would name another file; better no path at all.
    if (length < 1 || size_t(length) >= sizeof internal_path_buffer) {
        return nullptr;
    }
    return internal_path_buffer;
}

} // extern "C"
