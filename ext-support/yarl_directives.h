#ifndef YARL_DIRECTIVES_H
#define YARL_DIRECTIVES_H

// Shared directives of the server product (user, directories, node id, web server ids), read
// from the shared configuration files first and php.ini second, and translation of relative
// file names into paths below one of the shared directories.

#include "yarl_export.h"

#include <sys/types.h>

#define YARL_USER_NAME_DIRECTIVE "yarl.user_name"
#define YARL_DATA_DIR_DIRECTIVE "yarl.data_dir"
#define YARL_CONF_DIR_DIRECTIVE "yarl.conf_dir"
#define YARL_TEMP_DIR_DIRECTIVE "yarl.temp_dir"
#define YARL_INSTALL_DIR_DIRECTIVE "yarl.install_dir"
#define YARL_LOG_DIR_DIRECTIVE "yarl.log_dir"
#define YARL_PID_DIR_DIRECTIVE "yarl.pid_dir"
#define YARL_NODE_ID "yarl.node_id"
#define YARL_HTTPD_UID_DIRECTIVE "yarl.httpd_uid"
#define YARL_HTTPD_GID_DIRECTIVE "yarl.httpd_gid"

#define DIR_SEPARATOR '/'

// The shared directory a relative path is translated against.
enum _YARL_DIR_TYPE {
    YARL_INSTALL_DIR = 0,
    YARL_PID_DIR = 1,
    YARL_TEMP_DIR = 2,
    YARL_CONF_DIR = 3,
    YARL_LOG_DIR = 4,
    YARL_DATA_DIR = 5
};

YARL_BEGIN_C_DECLS

// Texts belong to the configuration: do not free them. Null when the directive is not set.
YARL_EXPORT const char* yarl_get_user_name(void);
YARL_EXPORT const char* yarl_get_data_dir(void);
YARL_EXPORT const char* yarl_get_conf_dir(void);
YARL_EXPORT const char* yarl_get_temp_dir(void);
YARL_EXPORT const char* yarl_get_install_dir(void);
YARL_EXPORT const char* yarl_get_logs_dir(void);
YARL_EXPORT const char* yarl_get_pid_dir(void);

// "yarl.node_id" as a decimal number (up to the first non-digit); 0 when not set.
YARL_EXPORT int yarl_get_node_id(void);
// "yarl.httpd_uid"; -1 when not set.
YARL_EXPORT uid_t yarl_get_httpd_uid(void);
// "yarl.httpd_gid"; the uid when not set.
YARL_EXPORT gid_t yarl_get_httpd_gid(void);

// The user and group that a web server's workers run as, to whom a master started as root
// gives the files its workers must write (log, rotated copies, rotation semaphore):
// "yarl.httpd_uid" / "yarl.httpd_gid" when set, otherwise the owner and group of the
// directory holding `log_file`, unless that is root. 0 with *uid and *gid set; -1 when no
// such user is known (the directives are unset and the directory is root's or missing).
YARL_EXPORT int yarl_get_httpd_owner(const char* log_file, uid_t* uid, gid_t* gid);

// Path translation. An absolute path is kept as it is; a relative one (null counts as empty)
// becomes "<directory>/<path>" with the directory of `type` used verbatim. All give 0 (or
// null) when the directory is needed and not set, or `type` names no directory.

// Stores a malloc'ed path in *buffptr (free it with free) and returns its length; on 0
// *buffptr is left unchanged.
YARL_EXPORT int yarl_alloc_translate_path(char** buffptr, const char* path, unsigned int type);
// Writes into buff with snprintf's truncation and returns snprintf's result (the full length).
YARL_EXPORT int yarl_translate_path(char* buff, int buff_len, const char* path, unsigned int type);
// Translates into one process-wide buffer, overwritten by the next call; null when there is
// no translation or it does not fit the buffer.
YARL_EXPORT const char* yarl_static_translate_path(const char* path, unsigned int type);

YARL_END_C_DECLS

#endif
