#ifndef YARL_HOST_H
#define YARL_HOST_H

// Checks on the process that hosts the engine: its server interface, FastCGI, API
// compatibility, its global symbols, and a crash handler that waits for a debugger.

#include "yarl_export.h"

YARL_BEGIN_C_DECLS

// Build tag, findable in the module file.
YARL_EXPORT extern const char VERSION_TAG[];

// 0 in web server processes (server modules, FastCGI), -1 elsewhere (command line, plain CGI).
YARL_EXPORT int yarl_check_supported_sapi(void);

// 1 when the engine runs as CGI with a listening FastCGI socket on standard input, else 0.
YARL_EXPORT int yarl_is_fcgi(void);

// 0 when the compatibility file (php.ini "yarl.api_compatibility") lists `facility` at API
// number `api_no` with a range that holds `my_api_no`; -1 otherwise or without the file.
YARL_EXPORT int yarl_check_api_no(const char* facility, int api_no, unsigned int my_api_no);

// The first definition of a global symbol in the process, or null.
YARL_EXPORT void* yarl_get_symbol_from_parent_process(const char* symbol_name);

// Points the host's "yarl_open" hook at new_handler and hands back the previous one in
// *old_handler; does nothing when the host has no such hook.
YARL_EXPORT void yarl_override_yarl_open(void* new_handler, void** old_handler);

// Diagnostics: on SIGSEGV or SIGXFSZ, print the stack and wait for a debugger to attach.
YARL_EXPORT void install_segv_handler(void);
YARL_EXPORT void segvwait(int signal_number);
YARL_EXPORT void print_backtrace(void);

YARL_END_C_DECLS

#endif
