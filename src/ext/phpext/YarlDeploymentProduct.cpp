// YarlDeploymentProduct: an installed application with its versions, a plain value object.
#include "YarlDeploymentProduct.h"

#include "PhpObjectSupport.h"
#include "YarlDeploymentApplication.h"
#include "php_yarl_deployment.h"

ZEND_METHOD(YarlDeploymentProduct, __construct)
{
    zend_string* baseUrl;
    zend_string* name;
    zval* applications;
    ZEND_PARSE_PARAMETERS_START(3, 3)
        Z_PARAM_STR(baseUrl)
        Z_PARAM_STR(name)
        Z_PARAM_ARRAY(applications)
    ZEND_PARSE_PARAMETERS_END();
    if (!requireObject(ZEND_THIS, "YarlDeploymentProduct"))
        return;

    zval* self = ZEND_THIS;
    add_property_str(self, PROD_BASE_URL_MEMBER, zend_string_copy(baseUrl));
    add_property_str(self, PROD_NAME_MEMBER, zend_string_copy(name));
    add_property_zval(self, PROD_APPLICATIONS_MEMBER, applications);
    add_property_bool(self, PROD_IS_ROLLBACKABLE_MEMBER, false);
}

ZEND_METHOD(YarlDeploymentProduct, getApplications)
{
    returnPropertyCopy(ZEND_THIS, PROD_APPLICATIONS_MEMBER, return_value);
}

ZEND_METHOD(YarlDeploymentProduct, isRollbackable)
{
    returnPropertyCopy(ZEND_THIS, PROD_IS_ROLLBACKABLE_MEMBER, return_value);
}

ZEND_METHOD(YarlDeploymentProduct, getId)
{
    returnPropertyCopy(ZEND_THIS, PROD_BASE_URL_MEMBER, return_value);
}

ZEND_METHOD(YarlDeploymentProduct, getName)
{
    returnPropertyCopy(ZEND_THIS, PROD_NAME_MEMBER, return_value);
}

ZEND_METHOD(YarlDeploymentProduct, getBaseUrl)
{
    returnPropertyCopy(ZEND_THIS, PROD_BASE_URL_MEMBER, return_value);
}

// The product's applications keyed by application id (base URL "@" version); a later
// version with the same version text replaces an earlier one.
static bool makeApplications(const YDApplication& application, zval* applications)
{
    array_init(applications);
    for (const YDApplicationVersion& version : application.getApplicationVersions()) {
        zval object;
        if (!createDeploymentApplicationObject(version, &object))
            return false;
        QByteArray id = (application.getBaseUrl() + "@" + version.getVersion()).toUtf8();
        zend_symtable_str_update(Z_ARRVAL_P(applications), id.constData(), id.size(), &object);
    }
    return true;
}

bool createDeploymentProductObject(const YDApplication& application, zval* object)
{
    YDebug::yDebug2(YD_LOG) << "Creating deployment product object for" << application.getPersistencyId()
                            << application.getName() << application.getBaseUrl() << endl;
    zval args[3];
    setUtf8String(&args[0], application.getBaseUrl());
    setUtf8String(&args[1], application.getName());
    bool made = makeApplications(application, &args[2])
                && constructObject(deployment_product_class_entry_ptr, "YarlDeploymentProduct", 3, args, object);
    for (zval& arg : args)
        zval_ptr_dtor(&arg);
    if (!made)
        YDebug::yDebugError(YD_LOG) << "Unable to call YarlDeploymentProduct ctor" << endl;
    return made;
}
