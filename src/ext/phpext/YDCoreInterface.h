#ifndef YDCOREINTERFACE_H
#define YDCOREINTERFACE_H

// The seam between the module (yarl_deployment.so: the engine's entry, directives, shared
// configuration, registrations, information table, the start-up log; no Qt) and its core
// (yarl_deployment_core.so beside it: the classes' handlers, built on Qt Core). The module
// loads the core with dlopen on the first call of a class's method or function, or at
// start-up when start-up work itself needs the core (see YarlDeploymentExt.cpp). Neither
// side looks up the other's symbols: the module hands the core what it set up, and the core
// hands back its handlers.

#include <cstdio>
#include <sys/types.h>

extern "C" {
#include "php.h"
}

// Every handler the module's classes and functions name, as class and method.
#define YD_METHOD_LIST(X)                                                                          \
    X(YarlDeploymentManager, __construct)                                                         \
    X(YarlDeploymentManager, getProducts)                                                         \
    X(YarlDeploymentManager, getStatus)                                                           \
    X(YarlDeploymentManager, getNodes)                                                            \
    X(YarlDeploymentManager, stage)                                                               \
    X(YarlDeploymentManager, activate)                                                            \
    X(YarlDeploymentManager, remove)                                                              \
    X(YarlDeploymentManager, rollback)                                                            \
    X(YarlDeploymentManager, getApplicationById)                                                  \
    X(YarlDeploymentManager, getProductById)                                                      \
    X(YarlDeploymentProduct, __construct)                                                         \
    X(YarlDeploymentProduct, getApplications)                                                     \
    X(YarlDeploymentProduct, isRollbackable)                                                      \
    X(YarlDeploymentProduct, getId)                                                               \
    X(YarlDeploymentProduct, getName)                                                             \
    X(YarlDeploymentProduct, getBaseUrl)                                                          \
    X(YarlDeploymentPackage, __construct)                                                         \
    X(YarlDeploymentPackage, getPath)                                                             \
    X(YarlDeploymentPackage, getInfo)                                                             \
    X(YarlDeploymentPackage, validate)                                                            \
    X(YarlDeploymentPackage, getPrerequisites)                                                    \
    X(YarlDeploymentPackage, getRequiredParams)                                                   \
    X(YarlDeploymentApplication, __construct)                                                     \
    X(YarlDeploymentApplication, getStatus)                                                       \
    X(YarlDeploymentApplication, getVersion)                                                      \
    X(YarlDeploymentApplication, getLastUpdatedTime)                                              \
    X(YarlDeploymentApplication, getProductId)                                                    \
    X(YarlDeploymentApplication, getId)

enum YDMethodIndex {
#define YD_METHOD_INDEX(cls, name) YD_METHOD_##cls##_##name,
    YD_METHOD_LIST(YD_METHOD_INDEX)
#undef YD_METHOD_INDEX
    YD_METHOD_COUNT
};

// Changes whenever the records below change: a module and a core of different builds refuse
// each other.
#define YD_CORE_INTERFACE_VERSION 1

// The core's file name, looked for in the module's own directory.
#define YD_CORE_FILE_NAME "yarl_deployment_core.so"
// The one symbol the core exports.
#define YD_CORE_ENTRY "yd_core_start"

// The log as the module set it up, or as the core must set it up.
struct YDCoreLog {
    // The translated path of deployment_ext.log; null when no log directory is configured.
    const char* path;
    // The file the module opened at start-up (the core adopts it and closes it at shutdown);
    // null when the module did not open it: then the core opens `path` itself, with the crash
    // handler, rotation and owner below, as start-up always did.
    FILE* opened;
    bool openedByModule;
    int verbosity;
    bool rotate; // a web server's process: rotation at rotationSize MB
    int rotationSize;
    bool giveToOwner; // a root master: the log goes to the web server's user
    uid_t ownerUid;
    gid_t ownerGid;
};

struct YDCoreImports {
    int interfaceVersion;
    int moduleNumber;
    zend_class_entry* manager;
    zend_class_entry* product;
    zend_class_entry* package;
    zend_class_entry* application;
    zend_class_entry* exception;
    int managerResourceType;
    int packageResourceType;
    // The module's globals: the record itself on a non-thread-safe engine, the address of
    // its resource id on a thread-safe one.
    void* globals;
    const char* (*tempDir)();
    YDCoreLog log;
};

// The module fills the records in two steps: the core starts (application object, log) before
// the module registers its classes, which a failed start leaves unregistered; attach then
// takes the classes, resource types and property names, and writes the start-up line.
struct YDCoreExports {
    zif_handler handlers[YD_METHOD_COUNT];
    void (*attach)(const YDCoreImports* imports);
    void (*freeManagerData)(void* data);
    void (*freePackageData)(void* data);
    // Module shutdown: the "unloaded" line, the log closed, the application object deleted.
    void (*shutdown)();
    // Why start failed (a YException's text), when it returns false.
    char error[512];
};

extern "C" {
typedef bool (*YDCoreStart)(const YDCoreImports* imports, YDCoreExports* exports);
}

#endif
