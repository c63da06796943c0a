// YarlDeploymentApplication: one version of an installed application, a plain value object.
#include "YarlDeploymentApplication.h"

#include "PhpObjectSupport.h"
#include "php_yarl_deployment.h"

namespace {

// The properties in the order the constructor adds them.
enum Property { NAME, VERSION, BASE_URL, STATUS, LAST_UPDATED, PRODUCT_ID, PROPERTY_COUNT };
// Indexed by Property, so its order must match the enum; setApplicationProperties adds the
// properties in this order and internedNames is filled from it position by position.
const char* const PROPERTY_NAMES[PROPERTY_COUNT] = {
    APP_NAME_MEMBER, APP_VERSION_MEMBER, APP_BASE_URL_MEMBER, APP_STATUS_MEMBER, APP_LAST_UPDATED_MEMBER,
    APP_PRODUCT_ID_MEMBER};
// Filled by internApplicationPropertyNames at start-up; createDeploymentApplicationObject reads
// it, so that call must come first.
zend_string* internedNames[PROPERTY_COUNT];

// The values the constructor gives the properties, in their order.
void propertyValues(zval (&values)[PROPERTY_COUNT], zend_string* name, zend_string* version, zend_string* baseUrl,
                    zend_long status, zend_long lastUpdated)
{
    // Each string slot takes its own reference to the caller's string, so the caller must release
    // these values once they are handed on.
    ZVAL_STR_COPY(&values[NAME], name);
    ZVAL_STR_COPY(&values[VERSION], version);
    ZVAL_STR_COPY(&values[BASE_URL], baseUrl);
    ZVAL_LONG(&values[STATUS], status);
    ZVAL_LONG(&values[LAST_UPDATED], lastUpdated);
    // The product id is the base URL itself, the same string referenced a second time.
    ZVAL_STR_COPY(&values[PRODUCT_ID], baseUrl);
}

} // namespace

void internApplicationPropertyNames()
{
    internNames(PROPERTY_NAMES, internedNames, PROPERTY_COUNT);
}

// What the constructor does to an object, a subclass's included: each property written
// as a script would write it.
static void setApplicationProperties(zval* self, zend_string* name, zend_string* version, zend_string* baseUrl,
                                     zend_long status, zend_long lastUpdated)
{
    zval values[PROPERTY_COUNT];
    propertyValues(values, name, version, baseUrl, status, lastUpdated);
    // Each value is released right after it is added, which balances the reference propertyValues
    // took for it.
    for (int i = 0; i < PROPERTY_COUNT; ++i) {
        add_property_zval(self, PROPERTY_NAMES[i], &values[i]);
        zval_ptr_dtor(&values[i]);
    }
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

    // Goes through add_property_zval, as a script's own assignment would, so a subclass's object
    // gets the same properties.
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
    // propertyAsString hands back strings this method must release once they are concatenated.
    zend_string_release(baseUrl);
    zend_string_release(version);
}

bool createDeploymentApplicationObject(const YDVersionValues& version, zval* object)
{
    YDebug line = YDebug::yDebug1(YD_LOG);
    // The check avoids converting the version to a QString when the DBG1 line would not be
    // written.
    if (line.active())
        line << "Creating DeploymentApplicationObject for version " << qtext(version.version) << endl;
    // The object is made without calling the constructor, so a script's constructor never runs for
    // it.
    object_init_ex(object, deployment_application_class_entry_ptr);
    zval values[PROPERTY_COUNT];
    propertyValues(values, version.name, version.version, version.baseUrl, version.status, version.lastUpdated);
    setNewObjectProperties(Z_OBJ_P(object), internedNames, values, PROPERTY_COUNT);
    return true;
}
