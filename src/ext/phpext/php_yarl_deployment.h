#ifndef PHP_YARL_DEPLOYMENT_H
#define PHP_YARL_DEPLOYMENT_H

// The module (YarlDeploymentExt.cpp, no Qt) and its core (every other file here, built with
// YARL_DEPLOYMENT_CORE) share this header; only the core logs through YD_LOG.
#ifdef YARL_DEPLOYMENT_CORE
#include "YDLog.h"
#endif

extern "C" {
#include "php.h"
}

#define YARL_DEPLOYMENT_NAME "Yarl Deployment"
// YARL_DEPLOYMENT_VERSION, the project's version, comes from the build (CMake's project()).
#ifndef YARL_DEPLOYMENT_VERSION
#error "YARL_DEPLOYMENT_VERSION must be defined by the build"
#endif

// Whether the daemon is up, as getStatus reports it.
enum { YD_STATUS_OFF = 0, YD_STATUS_ON = 1 };

// Values of the module's directives: module globals, one record per engine thread on a
// thread-safe engine, read through YARL_G().
ZEND_BEGIN_MODULE_GLOBALS(yarl_deployment)
    zend_long log_verbosity_level;
    zend_long log_rotation_size;
    zend_long daemon_connection_timeout;
    char* default_binding;
ZEND_END_MODULE_GLOBALS(yarl_deployment)

#if defined(YARL_DEPLOYMENT_CORE) && !defined(ZTS)
// The core reads the module's record, whose address the module hands it.
extern zend_yarl_deployment_globals* yd_module_globals;
#define YARL_G(v) (yd_module_globals->v)
#else
// On a thread-safe engine the core keeps a copy of the module's resource id.
ZEND_EXTERN_MODULE_GLOBALS(yarl_deployment)
#define YARL_G(v) ZEND_MODULE_GLOBALS_ACCESSOR(yarl_deployment, v)
#endif

extern zend_module_entry YarlDeploymentExt_module_entry;
extern int _module_number;

// Class handles, set by registration.
extern zend_class_entry* deployment_manager_class_entry_ptr;
extern zend_class_entry* deployment_product_class_entry_ptr;
extern zend_class_entry* deployment_package_class_entry_ptr;
extern zend_class_entry* deployment_application_class_entry_ptr;
extern zend_class_entry* yd_exception;

// Resource types, set by registration.
extern int YD_MANAGER_DATATYPE;
extern int YD_PACKAGE_DATATYPE;
extern const char* const YD_MANAGER_DATATYPE_NAME;
extern const char* const YD_PACKAGE_DATATYPE_NAME;

#endif
