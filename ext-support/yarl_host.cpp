// Checks on the hosting process and a crash handler for debugging.
#include "yarl_host.h"

#include "yarl_php_ini.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/socket.h>
#include <unistd.h>

extern "C" {
#include "php.h"
#include "SAPI.h"
}

namespace {

// Interfaces that run inside web server processes, where logs must rotate. The FastCGI
// process manager (fpm-fcgi) always serves FastCGI; plain cgi-fcgi is checked apart.
const char* const WEB_SERVER_INTERFACES[] = {"apache", "apache2filter", "apache2handler", "fpm-fcgi"};
const char* const CGI_INTERFACE = "cgi-fcgi";

const char* const API_COMPATIBILITY_DIRECTIVE = "yarl.api_compatibility";
const char* const DEFAULT_API_COMPATIBILITY_FILE = "/usr/local/Yarl/lib/API_compat.txt";
const int MAX_COMPATIBILITY_LINE = 510;

const char* const HOST_OPEN_HOOK = "yarl_open";
const int BACKTRACE_DEPTH = 10;

bool interface_is(const char* name)
{
    return sapi_module.name && strcmp(sapi_module.name, name) == 0;
}

// Reads the next line into `line`. A line too long for the buffer is skipped whole: its
// tail must not be taken for a line of its own.
bool next_line(FILE* file, char* line, int size)
{
    while (fgets(line, size, file)) {
        if (strchr(line, '\n') || feof(file)) {
            return true;
        }
        int c;
        while ((c = fgetc(file)) != EOF && c != '\n') {
        }
    }
    return false;
}

// A line "<facility> <lapi> <apifrom> <apito>" says: the facility at API number lapi works
// with callers built for API numbers apifrom to apito.
int compatibility_of(FILE* file, const char* facility, int api_no, unsigned int my_api_no)
{
    int result = -1;
    char line[MAX_COMPATIBILITY_LINE + 2];
    char name[sizeof line];
    while (next_line(file, line, sizeof line)) {
        long lapi, apifrom, apito;
        if (sscanf(line, "%s %ld %ld %ld", name, &lapi, &apifrom, &apito) != 4 || strcmp(name, facility) != 0 ||
            lapi != api_no) {
            continue;
        }
        const long mine = long(my_api_no);
        result = apifrom <= mine && mine <= apito ? 0 : -1;
    }
    return result;
}

} // namespace

extern "C" {

const char VERSION_TAG[] = "VERSION=NO_TAG";

int yarl_check_supported_sapi(void)
{
    if (interface_is(CGI_INTERFACE)) {
        return yarl_is_fcgi() ? 0 : -1;
    }
    for (const char* name : WEB_SERVER_INTERFACES) {
        if (interface_is(name)) {
            return 0;
        }
    }
    return -1;
}

int yarl_is_fcgi(void)
{
    if (!interface_is(CGI_INTERFACE)) {
        return 0;
    }
    // A FastCGI server gets its listening socket on standard input: it has no peer yet.
    // A terminal, a pipe or the connected socket of plain CGI answer differently.
    sockaddr address;
    socklen_t length = sizeof address;
    errno = 0;
    return getpeername(STDIN_FILENO, &address, &length) != 0 && errno == ENOTCONN ? 1 : 0;
}

int yarl_check_api_no(const char* facility, int api_no, unsigned int my_api_no)
{
    const char* path = yarlenv::phpIniText(API_COMPATIBILITY_DIRECTIVE);
    FILE* file = facility ? fopen(path ? path : DEFAULT_API_COMPATIBILITY_FILE, "r") : nullptr;
    if (!file) {
        return -1;
    }
    const int result = compatibility_of(file, facility, api_no, my_api_no);
    fclose(file);
    return result;
}

void* yarl_get_symbol_from_parent_process(const char* symbol_name)
{
    return symbol_name ? dlsym(RTLD_DEFAULT, symbol_name) : nullptr;
}

void yarl_override_yarl_open(void* new_handler, void** old_handler)
{
    // The host's hook is a function-pointer variable; the new handler may chain to the old.
    auto* hook = static_cast<void**>(yarl_get_symbol_from_parent_process(HOST_OPEN_HOOK));
    if (!hook) {
        return;
    }
    if (old_handler) {
        *old_handler = *hook;
    }
    *hook = new_handler;
}

void install_segv_handler(void)
{
    signal(SIGSEGV, segvwait);
    signal(SIGXFSZ, segvwait);
}

void segvwait(int)
{
    fprintf(stderr, "Segmentation Fault in %d, waiting for debugger\n", int(getpid()));
    print_backtrace();
    fflush(stderr);
    pause();
}

void print_backtrace(void)
{
    fprintf(stderr, "==== Backtrace ====\n");
    void* addresses[BACKTRACE_DEPTH];
    const int depth = backtrace(addresses, BACKTRACE_DEPTH);
    if (char** symbols = backtrace_symbols(addresses, depth)) {
        for (int i = 0; i < depth; ++i) {
            fprintf(stderr, "%s\n", symbols[i]);
        }
        free(symbols);
    }
    fprintf(stderr, "===================\n");
}

} // extern "C"
