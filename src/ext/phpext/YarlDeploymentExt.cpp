// The module as the engine sees it: entry, hooks, directives, registrations, info table, the
// start-up log. It links no Qt: the classes' handlers live in the core beside it
// (yarl_deployment_core.so, YDCore.cpp), which it loads on the first call of a method or
// function of the module, or at start-up when start-up work needs the core (a web server's
// log rotation, the DBG1 start-up line). A process that uses none of the classes never maps
// Qt.
// The standard library before the engine's headers, which redefine vsnprintf.
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "php_yarl_deployment.h"
#include "YCrashLines.h"
#include "YDCoreInterface.h"
#include "YDErrorCode.h"
#include "YDPropertyNames.h"
#include "YLogFile.h"
#include "YSignalChain.h"
#include "yarl_config.h"
#include "yarl_directives.h"
#include "yarl_host.h"

extern "C" {
#include "ext/standard/info.h"
#include "zend_attributes.h"
#include "zend_exceptions.h"
}

#include "yarl_deployment_arginfo.h"

ZEND_DECLARE_MODULE_GLOBALS(yarl_deployment)
#if defined(ZTS) && defined(ZEND_ENABLE_STATIC_TSRMLS_CACHE)
ZEND_TSRMLS_CACHE_DEFINE()
#endif
#include "YDRegisteredEntries.inc"
// Whether start-up completed: a state of the process, not a directive, so the same in every thread.
static bool _enabled = false;

PHP_INI_BEGIN()
STD_PHP_INI_ENTRY("yarl_deployment.daemon_connection_timeout", "30", PHP_INI_SYSTEM, OnUpdateLong,
                  daemon_connection_timeout, zend_yarl_deployment_globals, yarl_deployment_globals)
STD_PHP_INI_ENTRY("yarl_deployment.default_binding", "unix://yarl_deployment.sock", PHP_INI_SYSTEM,
                  OnUpdateString, default_binding, zend_yarl_deployment_globals, yarl_deployment_globals)
STD_PHP_INI_ENTRY("yarl_deployment.log_verbosity_level", "2", PHP_INI_SYSTEM, OnUpdateLong,
                  log_verbosity_level, zend_yarl_deployment_globals, yarl_deployment_globals)
STD_PHP_INI_ENTRY("yarl_deployment.log_rotation_size", "10", PHP_INI_SYSTEM, OnUpdateLong,
                  log_rotation_size, zend_yarl_deployment_globals, yarl_deployment_globals)
PHP_INI_END()

// PHP 8.4 added two fields to function entries (frameless variants, doc comment).
#if PHP_VERSION_ID >= 80400
#define YD_CONSTRUCTOR_FENTRY(name, handler, arginfo) ZEND_RAW_FENTRY(name, handler, arginfo, 0, nullptr, nullptr)
#else
#define YD_CONSTRUCTOR_FENTRY(name, handler, arginfo) ZEND_RAW_FENTRY(name, handler, arginfo, 0)
#endif

// The handlers the classes and functions are registered with: each loads the core when it
// is not loaded yet and calls the core's handler. Once the core is loaded the module's own
// function records get the core's handlers (patchHandlers), so later calls go there directly.
static void forwardToCore(YDMethodIndex index, INTERNAL_FUNCTION_PARAMETERS);

#define YD_TRAMPOLINE(cls, name)                                                                   \
    ZEND_METHOD(cls, name)                                                                         \
    {                                                                                              \
        forwardToCore(YD_METHOD_##cls##_##name, INTERNAL_FUNCTION_PARAM_PASSTHRU);                 \
    }
YD_METHOD_LIST(YD_TRAMPOLINE)
#undef YD_TRAMPOLINE

static const zif_handler TRAMPOLINES[YD_METHOD_COUNT] = {
#define YD_TRAMPOLINE_ENTRY(cls, name) ZEND_MN(cls##_##name),
    YD_METHOD_LIST(YD_TRAMPOLINE_ENTRY)
#undef YD_TRAMPOLINE_ENTRY
};

// Global functions named like the classes; they share the constructors' handlers.
static const zend_function_entry ext_functions[] = {
    YD_CONSTRUCTOR_FENTRY("YarlDeploymentManager", ZEND_MN(YarlDeploymentManager___construct),
                          arginfo_class_YarlDeploymentManager___construct)
    YD_CONSTRUCTOR_FENTRY("YarlDeploymentProduct", ZEND_MN(YarlDeploymentProduct___construct),
                          arginfo_class_YarlDeploymentProduct___construct)
    YD_CONSTRUCTOR_FENTRY("YarlDeploymentApplication", ZEND_MN(YarlDeploymentApplication___construct),
                          arginfo_class_YarlDeploymentApplication___construct)
    YD_CONSTRUCTOR_FENTRY("YarlDeploymentPackage", ZEND_MN(YarlDeploymentPackage___construct),
                          arginfo_class_YarlDeploymentPackage___construct)
    ZEND_FE_END
};

// Called by the engine for the process (and, on a thread-safe engine, for each thread) before
// the directives' values are written in.
static PHP_GINIT_FUNCTION(yarl_deployment)
{
#if defined(ZTS) && defined(ZEND_ENABLE_STATIC_TSRMLS_CACHE)
    ZEND_TSRMLS_CACHE_UPDATE();
#endif
    memset(yarl_deployment_globals, 0, sizeof *yarl_deployment_globals);
}

// ---- The core -------------------------------------------------------------------------------

static YDCoreImports _imports;
static YDCoreExports _exports;
static void* _coreHandle = nullptr;
static bool _coreStarted = false;
static std::atomic<bool> _coreAttached{false};
// Loading the core happens once; on a thread-safe engine two first calls may race for it.
// Recursive, as the log's registration lock that start-up made before the core was split
// off: a system that cannot make one leaves the module disabled, as it did then.
static pthread_mutex_t _coreLock;
static bool _coreLockMade = false;

static const char* mutexErrorName(int err)
{
    switch (err) {
    case EPERM: return "EPERM";
    case EAGAIN: return "EAGAIN";
    case ENOMEM: return "ENOMEM";
    case EBUSY: return "EBUSY";
    case EINVAL: return "EINVAL";
    case EDEADLK: return "EDEADLK";
    default: return nullptr;
    }
}

// Fills `error` (as YMutex words it) and returns false when the lock cannot be made.
static bool makeCoreLock(std::string& error)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    const int err = pthread_mutex_init(&_coreLock, &attr);
    pthread_mutexattr_destroy(&attr);
    if (err != 0) {
        const char* name = mutexErrorName(err);
        error = std::string("pthread_mutex_init() failed: ") + (name ? name : std::to_string(err));
        return false;
    }
    _coreLockMade = true;
    return true;
}

// The core's path: yarl_deployment_core.so in the directory this module was loaded from.
static std::string corePath()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&corePath), &info) == 0 || !info.dli_fname)
        return YD_CORE_FILE_NAME;
    std::string path(info.dli_fname);
    const size_t slash = path.find_last_of('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + YD_CORE_FILE_NAME;
}

// Loads the core and starts it: application object and log. Fills `error` and returns false
// when it cannot. The core finds its own symbols first (RTLD_DEEPBIND, as the engine loads
// modules) and the engine's in the process; nothing else sees its symbols (RTLD_LOCAL).
// The crash handlers before the core started: a core that sets up the log itself installs
// YDebug's handler, which must not outlive the core's unloading at shutdown.
static struct sigaction _segvBeforeCore;
static struct sigaction _abrtBeforeCore;

static bool startCore(std::string& error)
{
    if (_coreStarted)
        return true;
    sigaction(SIGSEGV, nullptr, &_segvBeforeCore);
    sigaction(SIGABRT, nullptr, &_abrtBeforeCore);
    const std::string path = corePath();
    _coreHandle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!_coreHandle) {
        const char* why = dlerror();
        error = std::string("cannot load ") + path + ": " + (why ? why : "unknown error");
        return false;
    }
    auto start = reinterpret_cast<YDCoreStart>(dlsym(_coreHandle, YD_CORE_ENTRY));
    if (!start) {
        error = path + " has no " YD_CORE_ENTRY;
    } else if (!start(&_imports, &_exports)) {
        error = _exports.error;
    } else {
        _coreStarted = true;
        return true;
    }
    dlclose(_coreHandle);
    _coreHandle = nullptr;
    return false;
}

static void patchFunction(zend_function* function)
{
    if (!function || function->type != ZEND_INTERNAL_FUNCTION)
        return;
    for (int i = 0; i < YD_METHOD_COUNT; ++i) {
        if (function->internal_function.handler == TRAMPOLINES[i]) {
            function->internal_function.handler = _exports.handlers[i];
            return;
        }
    }
}

// Gives the module's own function records, the classes' methods and the global functions,
// the core's handlers. Copies the engine made for a script's subclasses keep the
// trampolines: they may live in shared memory (opcache) that other processes read, where the
// core may be elsewhere or not loaded at all.
static void patchHandlers()
{
    zend_class_entry* classes[] = {deployment_manager_class_entry_ptr, deployment_product_class_entry_ptr,
                                   deployment_package_class_entry_ptr, deployment_application_class_entry_ptr};
    for (zend_class_entry* ce : classes) {
        zval* entry;
        ZEND_HASH_FOREACH_VAL(&ce->function_table, entry) {
            patchFunction(static_cast<zend_function*>(Z_PTR_P(entry)));
        } ZEND_HASH_FOREACH_END();
    }
    for (const zend_function_entry* entry = ext_functions; entry->fname; ++entry)
        patchFunction(static_cast<zend_function*>(
            zend_hash_str_find_ptr_lc(CG(function_table), entry->fname, strlen(entry->fname))));
}

// After registration: the core takes the classes and the module's records its handlers.
static void attachCore()
{
    _exports.attach(&_imports);
    patchHandlers();
    _coreAttached = true;
}

// The first call of any of the module's methods or functions loads the core.
static bool ensureCore()
{
    if (_coreAttached)
        return true;
    std::string error;
    pthread_mutex_lock(&_coreLock);
    const bool started = _coreAttached || startCore(error);
    if (started && !_coreAttached)
        attachCore();
    pthread_mutex_unlock(&_coreLock);
    if (!started)
        zend_throw_error(nullptr, "Yarl Deployment cannot start: %s", error.c_str());
    return started;
}

static void forwardToCore(YDMethodIndex index, INTERNAL_FUNCTION_PARAMETERS)
{
    if (ensureCore())
        _exports.handlers[index](INTERNAL_FUNCTION_PARAM_PASSTHRU);
}

// ---- The start-up log -----------------------------------------------------------------------

// Until the core is loaded, the module keeps the log as the core's logger would have set it
// up at start-up: the file opened for appending, and a crash handler that writes the report
// the core's writes (YDebug's line format, YCrashLines.h's location). The core adopts the
// file when it starts; the handler stays, writing to the same file.
static FILE* _logFile = nullptr;    // null: the log could not be opened, standard error then
static int _logVerbosity = 0;      // as YDebug keeps it: 0 (ERROR) to 5 (DBG3)
static bool _crashHandlerInstalled = false;
static struct sigaction _originalSegv;
static struct sigaction _originalAbrt;

enum { LEVEL_SYSTEM = -1, LEVEL_ERROR = 0, LEVEL_WARNING = 1, LEVEL_NOTICE = 2, LEVEL_DBG1 = 3, LEVEL_DBG3 = 5 };

static int effectiveVerbosity(zend_long level)
{
    return level >= LEVEL_ERROR && level <= LEVEL_DBG3 ? int(level) : LEVEL_ERROR;
}

// One line as YDebug writes it: "[stream dd.MM.yyyy hh:mm:ss LEVEL] item item ... ".
static void writeLogLine(int level, const char* items)
{
    if (level > _logVerbosity)
        return;
    static const char* const LEVELS[] = {"SYSTEM", "ERROR", "WARNING", "NOTICE", "DBG1", "DBG2", "DBG3"};
    FILE* out = _logFile ? _logFile : stderr;
    struct timeval now;
    gettimeofday(&now, nullptr);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    char timestamp[32];
    strftime(timestamp, sizeof timestamp, "%d.%m.%Y %H:%M:%S", &local);
    // The standard-error stream has no name.
    fprintf(out, "[%s %s %s] %s\n", _logFile ? "YarlDeploymentExt" : "", timestamp, LEVELS[level + 1], items);
    fflush(out);
}

static void writeLocatedLine(int level, int line, const char* text)
{
    char items[PATH_MAX + 256];
    snprintf(items, sizeof items, "[ %s : %d ( %s ) ] %s", YCRASH_SOURCE, line, YCRASH_FUNCTION, text);
    writeLogLine(level, items);
}

// The report of YDebug's crash handler, line for line. Uses stdio: acceptable only because
// the process is going down anyway.
static void crashHandler(int signum, siginfo_t* info, void* context)
{
    char text[128];
    snprintf(text, sizeof text, "Got SIG %d at pid %d ! ", signum, int(getpid()));
    writeLocatedLine(LEVEL_ERROR, YCRASH_LINE_SIGNAL, text);
    writeLocatedLine(LEVEL_ERROR, YCRASH_LINE_TRACE, "The stack trace follows: ");
    void* frames[20];
    const int count = backtrace(frames, 20);
    char** symbols = backtrace_symbols(frames, count);
    snprintf(text, sizeof text, "Obtained %d stack frames ", count);
    writeLogLine(LEVEL_SYSTEM, text);
    for (int i = 0; i < count; ++i) {
        std::string frame;
        if (symbols) {
            frame = std::string(symbols[i]) + " ";
        } else { // no memory for the texts: the bare addresses still help
            snprintf(text, sizeof text, "0x%llx ", static_cast<long long>(reinterpret_cast<uintptr_t>(frames[i])));
            frame = text;
        }
        writeLogLine(LEVEL_SYSTEM, frame.c_str());
    }
    free(symbols);
    writeLocatedLine(LEVEL_NOTICE, YCRASH_LINE_CALLING, "calling original crash handler... ");
    YSignalChain::passOn(signum, signum == SIGABRT ? _originalAbrt : _originalSegv, info, context);
}

static void installCrashHandler()
{
    struct sigaction action = {};
    action.sa_sigaction = crashHandler;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &_originalSegv);
    sigaction(SIGABRT, &action, &_originalAbrt);
    _crashHandlerInstalled = true;
}

static void removeCrashHandler()
{
    if (!_crashHandlerInstalled)
        return;
    sigaction(SIGSEGV, &_originalSegv, nullptr);
    sigaction(SIGABRT, &_originalAbrt, nullptr);
    _crashHandlerInstalled = false;
}

// Whether the log's path still names the regular file open at fd, as YDebug checks it: for
// root the path must not be a symbolic link at all (the log directory may belong to the web
// server's user, who could point a link at any file of the system).
static bool isOpenFileAtPath(int fd, const char* path)
{
    struct stat opened;
    struct stat named;
    const int found = geteuid() == 0 ? ::lstat(path, &named) : ::stat(path, &named);
    return fd >= 0 && ::fstat(fd, &opened) == 0 && found == 0 && S_ISREG(named.st_mode)
           && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev;
}

// A root process gives its log file to the web server's user, as YDebug's setLogFileOwner
// does for a log without rotation: through the open handle, and a failure is a WARNING line
// on standard error.
static void giveLogToOwner(const YDCoreLog& log)
{
    if (!_logFile)
        return; // the log went to standard error: nothing to give
    const int fd = fileno(_logFile);
    const int err = isOpenFileAtPath(fd, log.path) ? 0 : ELOOP;
    if (err == 0 && ::fchown(fd, log.ownerUid, log.ownerGid) == 0)
        return;
    char text[PATH_MAX + 256];
    snprintf(text, sizeof text, "[YarlDeploymentExt] Cannot give the log file %s to uid %lld gid %lld: %s ",
             log.path, static_cast<long long>(log.ownerUid), static_cast<long long>(log.ownerGid),
             strerror(err != 0 ? err : errno));
    // Standard error's stream: no name, verbosity WARNING.
    FILE* logFile = _logFile;
    const int verbosity = _logVerbosity;
    _logFile = nullptr;
    _logVerbosity = LEVEL_WARNING;
    writeLogLine(LEVEL_WARNING, text);
    _logFile = logFile;
    _logVerbosity = verbosity;
}

// What start-up must do to the log, and whether that needs the core: rotation (a web
// server's process) goes through the core's logger, as does the DBG1 start-up line.
static void planLog(YDCoreLog& log, char* logFile)
{
    log.path = logFile;
    log.verbosity = int(YARL_G(log_verbosity_level));
    log.rotate = yarl_check_supported_sapi() == 0;
    log.rotationSize = int(YARL_G(log_rotation_size));
    log.giveToOwner = logFile && geteuid() == 0 && yarl_get_httpd_owner(logFile, &log.ownerUid, &log.ownerGid) == 0;
}

static bool startupNeedsCore(const YDCoreLog& log)
{
    return log.rotate || effectiveVerbosity(log.verbosity) >= LEVEL_DBG1;
}

// ---- Registration ---------------------------------------------------------------------------

static void manager_free_data_resource(zend_resource* resource)
{
    if (_exports.freeManagerData)
        _exports.freeManagerData(resource->ptr);
    resource->ptr = nullptr;
}

static void package_free_data_resource(zend_resource* resource)
{
    if (_exports.freePackageData)
        _exports.freePackageData(resource->ptr);
    resource->ptr = nullptr;
}

// The objects' property names, interned for good: the core takes them when it starts.
static void internPropertyNames()
{
    static const char* const NAMES[] = {YD_PROPERTY_NAMES};
    for (const char* name : NAMES)
        zend_string_init_interned(name, strlen(name), true);
}

static void register_classes()
{
    deployment_manager_class_entry_ptr = register_class_YarlDeploymentManager();
    deployment_product_class_entry_ptr = register_class_YarlDeploymentProduct();
    deployment_package_class_entry_ptr = register_class_YarlDeploymentPackage();
    deployment_application_class_entry_ptr = register_class_YarlDeploymentApplication();
    yd_exception = register_class_YarlDeploymentException(zend_ce_exception);
    internPropertyNames();
}

static void register_resource_types(int module_number)
{
    YD_MANAGER_DATATYPE = zend_register_list_destructors_ex(manager_free_data_resource, nullptr,
                                                            YD_MANAGER_DATATYPE_NAME, module_number);
    YD_PACKAGE_DATATYPE = zend_register_list_destructors_ex(package_free_data_resource, nullptr,
                                                            YD_PACKAGE_DATATYPE_NAME, module_number);
}

static const char* moduleTempDir()
{
    return yarl_get_temp_dir();
}

// Sets up the extension's log "deployment_ext.log" in the shared log directory (standard
// error when that is not configured): through the core when start-up work needs it, else as
// the core would (the file opened, the crash handler installed). False, with the reason,
// when the log cannot be set up.
static bool setUpLog(std::string& error)
{
    char* logFile = nullptr;
    yarl_alloc_translate_path(&logFile, "deployment_ext.log", YARL_LOG_DIR);
    YDCoreLog& log = _imports.log;
    planLog(log, logFile);
    if (!makeCoreLock(error))
        return false;
    if (startupNeedsCore(log))
        return startCore(error);
    log.openedByModule = true;
    log.opened = _logFile = logFile ? YLogFile::openForAppending(logFile) : nullptr;
    installCrashHandler();
    _logVerbosity = effectiveVerbosity(log.verbosity);
    if (log.giveToOwner) {
        giveLogToOwner(log);
        log.giveToOwner = false; // done: the core adopts a file that is given already
    }
    return true;
}

static PHP_MINIT_FUNCTION(yarl_deployment)
{
    _module_number = module_number;
    REGISTER_INI_ENTRIES();
    yarl_config_register_entries(); // shared configuration files override php.ini

    _imports = YDCoreImports();
    _exports = YDCoreExports();
    _imports.interfaceVersion = YD_CORE_INTERFACE_VERSION;
    _imports.moduleNumber = module_number;
#ifdef ZTS
    _imports.globals = &yarl_deployment_globals_id;
#else
    _imports.globals = &yarl_deployment_globals;
#endif
    _imports.tempDir = moduleTempDir;
    std::string error;
    if (!setUpLog(error)) {
        zend_error(E_ERROR, "Yarl Deployment is disabled: %s", error.c_str());
        return SUCCESS;
    }

    register_classes();
    register_resource_types(module_number);
    register_yarl_deployment_symbols(module_number);
    _imports.manager = deployment_manager_class_entry_ptr;
    _imports.product = deployment_product_class_entry_ptr;
    _imports.package = deployment_package_class_entry_ptr;
    _imports.application = deployment_application_class_entry_ptr;
    _imports.exception = yd_exception;
    _imports.managerResourceType = YD_MANAGER_DATATYPE;
    _imports.packageResourceType = YD_PACKAGE_DATATYPE;
    _enabled = true; // start-up completed: the information table says "Yes"
    if (_coreStarted)
        attachCore(); // writes the DBG1 start-up line
    return SUCCESS;
}

static PHP_MSHUTDOWN_FUNCTION(yarl_deployment)
{
    removeCrashHandler(); // it writes to the file closed below
    if (_coreStarted) {
        _exports.shutdown(); // the DBG1 line, the log closed
        if (!_imports.log.openedByModule) {
            sigaction(SIGSEGV, &_segvBeforeCore, nullptr);
            sigaction(SIGABRT, &_abrtBeforeCore, nullptr);
        }
        dlclose(_coreHandle);
        _coreHandle = nullptr;
    } else if (_logFile) {
        fclose(_logFile);
    }
    _logFile = nullptr;
    _coreStarted = _coreAttached = false;
    _exports = YDCoreExports();
    free(const_cast<char*>(_imports.log.path));
    _imports = YDCoreImports();
    if (_coreLockMade)
        pthread_mutex_destroy(&_coreLock);
    _coreLockMade = false;
    return SUCCESS;
}

static PHP_RINIT_FUNCTION(yarl_deployment)
{
    return SUCCESS;
}

static PHP_RSHUTDOWN_FUNCTION(yarl_deployment)
{
    return SUCCESS;
}

static PHP_MINFO_FUNCTION(yarl_deployment)
{
    char verbosity[32];
    snprintf(verbosity, sizeof verbosity, ZEND_LONG_FMT, YARL_G(log_verbosity_level));
    php_info_print_table_start();
    php_info_print_table_row(2, "Version", YARL_DEPLOYMENT_VERSION);
    php_info_print_table_row(2, "Enable", _enabled ? "Yes" : "No");
    php_info_print_table_row(2, "Default binding",
                             YARL_G(default_binding) ? YARL_G(default_binding) : "");
    php_info_print_table_row(2, "Log verbosity", verbosity);
    php_info_print_table_end();
    DISPLAY_INI_ENTRIES();
}

zend_module_entry YarlDeploymentExt_module_entry = {
    STANDARD_MODULE_HEADER,
    YARL_DEPLOYMENT_NAME,
    ext_functions,
    PHP_MINIT(yarl_deployment),
    PHP_MSHUTDOWN(yarl_deployment),
    PHP_RINIT(yarl_deployment),
    PHP_RSHUTDOWN(yarl_deployment),
    PHP_MINFO(yarl_deployment),
    YARL_DEPLOYMENT_VERSION,
    PHP_MODULE_GLOBALS(yarl_deployment),
    PHP_GINIT(yarl_deployment),
    nullptr, // no globals destructor: the engine frees the directives' strings
    nullptr, // no post-deactivate hook
    STANDARD_MODULE_PROPERTIES_EX
};

ZEND_GET_MODULE(YarlDeploymentExt)
