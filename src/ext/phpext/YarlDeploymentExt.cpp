// The module as the engine sees it: entry, hooks, directives, registrations, info table.
#include "php_yarl_deployment.h"
#include "YDErrorCode.h"
#include "YDManagerObjectData.h"
#include "YDPackageObjectData.h"
#include "YarlDeploymentApplication.h"
#include "YarlDeploymentProduct.h"
#include "YException.h"
#include "yarl_config.h"
#include "yarl_directives.h"
#include "yarl_host.h"

#include <QCoreApplication>
#include <unistd.h>

#include <clocale>
#include <string>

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
int _module_number = 0;
// Whether start-up completed: a state of the process, not a directive, so the same in every thread.
static bool _enabled = false;

zend_class_entry* deployment_manager_class_entry_ptr = nullptr;
zend_class_entry* deployment_product_class_entry_ptr = nullptr;
zend_class_entry* deployment_package_class_entry_ptr = nullptr;
zend_class_entry* deployment_application_class_entry_ptr = nullptr;
zend_class_entry* yd_exception = nullptr;

int YD_MANAGER_DATATYPE = 0;
int YD_PACKAGE_DATATYPE = 0;
const char* const YD_MANAGER_DATATYPE_NAME = "Internal YD Manager Data";
const char* const YD_PACKAGE_DATATYPE_NAME = "Internal YD Package Data";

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

static void manager_free_data_resource(zend_resource* resource)
{
    delete static_cast<YDManagerObjectData*>(resource->ptr);
    resource->ptr = nullptr;
}

static void package_free_data_resource(zend_resource* resource)
{
    delete static_cast<YDPackageObjectData*>(resource->ptr);
    resource->ptr = nullptr;
}

static void register_classes()
{
    deployment_manager_class_entry_ptr = register_class_YarlDeploymentManager();
    deployment_product_class_entry_ptr = register_class_YarlDeploymentProduct();
    deployment_package_class_entry_ptr = register_class_YarlDeploymentPackage();
    deployment_application_class_entry_ptr = register_class_YarlDeploymentApplication();
    yd_exception = register_class_YarlDeploymentException(zend_ce_exception);
    internProductPropertyNames();
    internApplicationPropertyNames();
}

static void register_resource_types(int module_number)
{
    YD_MANAGER_DATATYPE = zend_register_list_destructors_ex(manager_free_data_resource, nullptr,
                                                            YD_MANAGER_DATATYPE_NAME, module_number);
    YD_PACKAGE_DATATYPE = zend_register_list_destructors_ex(package_free_data_resource, nullptr,
                                                            YD_PACKAGE_DATATYPE_NAME, module_number);
}

// The process's core application object; made at start-up unless the host already has one.
static QCoreApplication* _app = nullptr;
static int _appArgc = 0; // the application keeps a reference to its argument count

// Making the application object sets the process's locale from the environment, and Qt 6.5
// and later switch a locale that is not UTF-8 to C.UTF-8 with a notice on standard error (a
// web server's error log would get it from every process). The module converts text as
// UTF-8 whatever the locale, so the notice is dropped and the host's locale put back: scripts
// see the same locale with any Qt.
static QtMessageHandler _previousMessageHandler = nullptr;

static void dropLocaleNotice(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("Detected locale")))
        return;
    if (_previousMessageHandler)
        _previousMessageHandler(type, context, message);
    else
        fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

static void createCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    const std::string hostLocale = setlocale(LC_ALL, nullptr);
    _previousMessageHandler = qInstallMessageHandler(dropLocaleNotice);
    _app = new QCoreApplication(_appArgc, nullptr);
    qInstallMessageHandler(_previousMessageHandler);
    setlocale(LC_ALL, hostLocale.c_str());
}

// A web server's master (Apache, PHP-FPM) starts as root and creates the log and the
// rotation semaphore; its workers run as the server's user and must write, rotate and
// lock them too.
static void handLogToWebServerUser(const char* logFile)
{
    uid_t uid;
    gid_t gid;
    if (logFile && geteuid() == 0 && yarl_get_httpd_owner(logFile, &uid, &gid) == 0)
        YDebug::setLogFileOwner(YD_LOG, uid, gid);
}

// Opens the extension's log file "deployment_ext.log" in the shared log directory (standard
// error when that is not configured), with its crash handler, verbosity and, in web server
// processes, its rotation size. Throws YException when the log cannot be set up.
static void openExtensionLog()
{
    char* logFile = nullptr;
    yarl_alloc_translate_path(&logFile, "deployment_ext.log", YARL_LOG_DIR);
    try {
        YD_LOG = YDebug::registerStream("YarlDeploymentExt", logFile);
        YDebug::registerCrashHandler(YD_LOG);
    } catch (...) {
        free(logFile);
        throw;
    }
    YDebug::setDebugLevel(YD_LOG, int(YARL_G(log_verbosity_level)));
    if (yarl_check_supported_sapi() == 0)
        YDebug::setRotationSize(YD_LOG, int(YARL_G(log_rotation_size)));
    handLogToWebServerUser(logFile);
    free(logFile);
}

static PHP_MINIT_FUNCTION(yarl_deployment)
{
    _module_number = module_number;
    REGISTER_INI_ENTRIES();
    yarl_config_register_entries(); // shared configuration files override php.ini
    // Text crosses to and from PHP as UTF-8: Qt's locale codec is UTF-8 already.
    createCoreApplication();
    try {
        openExtensionLog();
    } catch (const YException& e) {
        zend_error(E_ERROR, "Yarl Deployment is disabled: %s", e.what());
        return SUCCESS;
    }

    register_classes();
    register_resource_types(module_number);
    register_yarl_deployment_symbols(module_number);
    _enabled = true; // start-up completed: the information table says "Yes"
    YDebug::yDebug1(YD_LOG) << "Deployment extension loaded at pid" << int(getpid()) << endl;
    return SUCCESS;
}

static PHP_MSHUTDOWN_FUNCTION(yarl_deployment)
{
    delete _app;
    _app = nullptr;
    YDebug::yDebug1(YD_LOG) << "Deployment extension unloaded at pid" << int(getpid()) << endl;
    YDebug::unregisterStream(YD_LOG);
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
