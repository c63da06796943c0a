// The module's core, yarl_deployment_core.so: what the module (YarlDeploymentExt.cpp) loads
// on the first use of a class or function, or at start-up when start-up work needs it. It
// takes what the module registered (YDCoreInterface.h), makes the process's core application
// object, sets up or adopts the extension's log and hands back the classes' handlers.
// The standard library before the engine's headers, which redefine vsnprintf.
#include <clocale>
#include <cstring>
#include <string>

#include "YDCoreInterface.h"

#include "PhpObjectSupport.h"
#include "YDManagerObjectData.h"
#include "YDPackageObjectData.h"
#include "YException.h"
#include "YarlDeploymentApplication.h"
#include "YarlDeploymentProduct.h"
#include "php_yarl_deployment.h"
#include "yarl_directives.h"

#include <QCoreApplication>
#include <unistd.h>

#define YD_DECLARE_HANDLER(cls, name) ZEND_METHOD(cls, name);
YD_METHOD_LIST(YD_DECLARE_HANDLER)
#undef YD_DECLARE_HANDLER

#include "YDRegisteredEntries.inc"
#ifdef ZTS
ZEND_DECLARE_MODULE_GLOBALS(yarl_deployment)
#else
zend_yarl_deployment_globals* yd_module_globals = nullptr;
#endif

// The shared directives live in the module (sibling modules look them up there).
static const char* (*_moduleTempDir)() = nullptr;

extern "C" const char* yarl_get_temp_dir(void)
{
    return _moduleTempDir ? _moduleTempDir() : nullptr;
}

// The process's core application object; made when the core starts unless the host already
// has one.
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

static void deleteCoreApplication()
{
    delete _app;
    _app = nullptr;
}

// The extension's log "deployment_ext.log" in the shared log directory (standard error when
// that is not configured), with its crash handler, verbosity and, in web server processes,
// its rotation size and owner. When the module opened the file at start-up (and installed its
// own crash handler, which writes the same lines) the stream adopts that file. Throws
// YException when the log cannot be set up.
static void setUpLog(const YDCoreLog& log)
{
    if (log.openedByModule) {
        YD_LOG = YDebug::adoptStream("YarlDeploymentExt", log.opened, log.path);
    } else {
        YD_LOG = YDebug::registerStream("YarlDeploymentExt", log.path);
        YDebug::registerCrashHandler(YD_LOG);
    }
    YDebug::setDebugLevel(YD_LOG, log.verbosity);
    if (log.rotate)
        YDebug::setRotationSize(YD_LOG, log.rotationSize);
    if (log.giveToOwner)
        YDebug::setLogFileOwner(YD_LOG, log.ownerUid, log.ownerGid);
}

static void freeManagerData(void* data)
{
    delete static_cast<YDManagerObjectData*>(data);
}

static void freePackageData(void* data)
{
    delete static_cast<YDPackageObjectData*>(data);
}

static void shutdownCore()
{
    deleteCoreApplication();
    YDebug::yDebug1(YD_LOG) << "Deployment extension unloaded at pid" << int(getpid()) << endl;
    YDebug::unregisterStream(YD_LOG);
    YD_LOG = YDebug::STDERR;
}

// Takes what the module registered after start: the classes, the exception, the resource
// types and the interned property names; then the start-up line.
static void attachCore(const YDCoreImports* imports)
{
    deployment_manager_class_entry_ptr = imports->manager;
    deployment_product_class_entry_ptr = imports->product;
    deployment_package_class_entry_ptr = imports->package;
    deployment_application_class_entry_ptr = imports->application;
    yd_exception = imports->exception;
    YD_MANAGER_DATATYPE = imports->managerResourceType;
    YD_PACKAGE_DATATYPE = imports->packageResourceType;
    internProductPropertyNames();
    internApplicationPropertyNames();
    // Written only at DBG1, and at that verbosity the module starts its core at start-up.
    YDebug::yDebug1(YD_LOG) << "Deployment extension loaded at pid" << int(getpid()) << endl;
}

extern "C" __attribute__((visibility("default"))) bool yd_core_start(const YDCoreImports* imports,
                                                                      YDCoreExports* exports)
{
    if (imports->interfaceVersion != YD_CORE_INTERFACE_VERSION) {
        snprintf(exports->error, sizeof exports->error, "%s is of another build than the module",
                 YD_CORE_FILE_NAME);
        return false;
    }
    _module_number = imports->moduleNumber;
#ifdef ZTS
    yarl_deployment_globals_id = *static_cast<ts_rsrc_id*>(imports->globals);
#else
    yd_module_globals = static_cast<zend_yarl_deployment_globals*>(imports->globals);
#endif
    _moduleTempDir = imports->tempDir;

    // Text crosses to and from PHP as UTF-8: Qt's locale codec is UTF-8 already.
    createCoreApplication();
    try {
        setUpLog(imports->log);
    } catch (const YException& e) {
        snprintf(exports->error, sizeof exports->error, "%s", e.what());
        deleteCoreApplication();
        return false;
    }

#define YD_EXPORT_HANDLER(cls, name) exports->handlers[YD_METHOD_##cls##_##name] = ZEND_MN(cls##_##name);
    YD_METHOD_LIST(YD_EXPORT_HANDLER)
#undef YD_EXPORT_HANDLER
    exports->attach = attachCore;
    exports->freeManagerData = freeManagerData;
    exports->freePackageData = freePackageData;
    exports->shutdown = shutdownCore;
    return true;
}
