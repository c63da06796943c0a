// YarlDeploymentApplication: one version of an installed application, a plain value object.
#include "YarlDeploymentApplication.h"

#include "PhpObjectSupport.h"
#include "php_yarl_deployment.h"

// What the constructor does to a new object; objects made from the daemon's answers get
// the same without a constructor call.
static void setApplicationProperties(zval* self, zend_string* name, zend_string* version, zend_string* baseUrl,
                                     zend_long status, zend_long lastUpdated)
{
    add_property_str(self, APP_NAME_MEMBER, zend_string_copy(name));
    add_property_str(self, APP_VERSION_MEMBER, zend_string_copy(version));
    add_property_str(self, APP_BASE_URL_MEMBER, zend_string_copy(baseUrl));
    add_property_long(self, APP_STATUS_MEMBER, status);
    add_property_long(self, APP_LAST_UPDATED_MEMBER, lastUpdated);
    add_property_str(self, APP_PRODUCT_ID_MEMBER, zend_string_copy(baseUrl));
}

ZEND_METHOD(YarlDeploymentApplication, __construct)
{
    zend_string* name;
    zend_string* version;
    zend_string* baseUrl;
    zend_long status;
    zend_long lastUpdated;
    ZEND_PARSE_PARAMETERS_START(5, 5)
        Z_PARAM_STR(name)
        Z_PARAM_STR(version)
        Z_PARAM_STR(baseUrl)
        Z_PARAM_LONG(status)
        Z_PARAM_LONG(lastUpdated)
    ZEND_PARSE_PARAMETERS_END();
    if (!requireObject(ZEND_THIS, "YarlDeploymentApplication"))
        return;

    setApplicationProperties(ZEND_THIS, name, version, baseUrl, status, lastUpdated);
}

ZEND_METHOD(YarlDeploymentApplication, getStatus)
{
    returnPropertyCopy(ZEND_THIS, APP_STATUS_MEMBER, return_value);
}

ZEND_METHOD(YarlDeploymentApplication, getVersion)
{
    returnPropertyCopy(ZEND_THIS, APP_VERSION_MEMBER, return_value);
}

ZEND_METHOD(YarlDeploymentApplication, getLastUpdatedTime)
{
    returnPropertyCopy(ZEND_THIS, APP_LAST_UPDATED_MEMBER, return_value);
}

ZEND_METHOD(YarlDeploymentApplication, getProductId)
{
    returnPropertyCopy(ZEND_THIS, APP_PRODUCT_ID_MEMBER, return_value);
}

// The application id: base URL, "@" and version.
ZEND_METHOD(YarlDeploymentApplication, getId)
{
    zend_string* baseUrl = propertyAsString(ZEND_THIS, APP_BASE_URL_MEMBER);
    zend_string* version = propertyAsString(ZEND_THIS, APP_VERSION_MEMBER);
    RETVAL_STR(zend_string_concat3(ZSTR_VAL(baseUrl), ZSTR_LEN(baseUrl), "@", 1, ZSTR_VAL(version), ZSTR_LEN(version)));
    zend_string_release(baseUrl);
    zend_string_release(version);
}

bool createDeploymentApplicationObject(const YDVersionValues& version, zval* object)
{
    YDebug line = YDebug::yDebug1(YD_LOG);
    if (line.active())
        line << "Creating DeploymentApplicationObject for version " << qtext(version.version) << endl;
    object_init_ex(object, deployment_application_class_entry_ptr);
    setApplicationProperties(object, version.name, version.version, version.baseUrl, version.status,
                             version.lastUpdated);
    return true;
}
