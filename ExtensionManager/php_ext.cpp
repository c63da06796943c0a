// The engine-extension face of the module: loaded with zend_extension=, it starts the
// same module entry that get_module returns.
#include "php_ext.h"
#include "php_yarl_deployment.h"

extern "C" {
#include "zend_extensions.h"
}

static int php_ext_startup(zend_extension*);
static int php_ext_check_api_no(int);

extern "C" {

// Declares no conflicts: the list holds only its end marker.
ZEND_DLEXPORT extern const php_ext_conflict_entry php_ext_conflict[] = {
    {CONFLICT_END_LIST, CONFLICT_VERSION_EXACT, 0, nullptr},
};

ZEND_DLEXPORT extern const php_ext_compat_record php_ext_compat = {
    PHP_EXT_COMPAT_API,
    YARL_DEPLOYMENT_NAME,
    1,
    php_ext_conflict,
};

ZEND_DLEXPORT zend_extension zend_extension_entry = {
    YARL_DEPLOYMENT_NAME,
    YARL_DEPLOYMENT_VERSION,
    "The Yarl Deployment team",
    "https://yarl.example/deployment",
    "Copyright (c) The Yarl Deployment team",
    php_ext_startup,
    nullptr, // shutdown
    nullptr, // activate
    nullptr, // deactivate
    nullptr, // message handler
    nullptr, // op-array handler
    nullptr, // statement handler
    nullptr, // call begin handler
    nullptr, // call end handler
    nullptr, // op-array constructor
    nullptr, // op-array destructor
    php_ext_check_api_no,
    nullptr, // build id check
    nullptr, // op-array persist calc
    nullptr, // op-array persist
    nullptr,
    nullptr,
    nullptr,
    const_cast<php_ext_compat_record*>(&php_ext_compat), // last reserved slot
    nullptr, // handle, set by the engine
    -1,      // resource number
};

// The engine checks this record before it calls php_ext_startup.
ZEND_DLEXPORT zend_extension_version_info extension_version_info = {ZEND_EXTENSION_API_NO, ZEND_EXTENSION_BUILD_ID};

} // extern "C"

static int php_ext_startup(zend_extension*)
{
    if (zend_startup_module(&YarlDeploymentExt_module_entry) == FAILURE)
        zend_error(E_CORE_WARNING, "Yarl Extension Manager: Cannot load %s module", YARL_DEPLOYMENT_NAME);
    return 0;
}

// Every engine-extension API number is accepted.
static int php_ext_check_api_no(int)
{
    return 0;
}
