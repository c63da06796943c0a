// YarlDeploymentProduct: an installed application with its versions, a plain value object.
#include "YarlDeploymentProduct.h"

#include "PhpObjectSupport.h"
#include "YarlDeploymentApplication.h"
#include "YDZval.h"
#include "php_yarl_deployment.h"

namespace {

// The properties in the order the constructor adds them.
enum Property { BASE_URL, NAME, APPLICATIONS, IS_ROLLBACKABLE, PROPERTY_COUNT };
const char* const PROPERTY_NAMES[PROPERTY_COUNT] = {
    PROD_BASE_URL_MEMBER, PROD_NAME_MEMBER, PROD_APPLICATIONS_MEMBER, PROD_IS_ROLLBACKABLE_MEMBER};
zend_string* internedNames[PROPERTY_COUNT];

// The values the constructor gives the properties, in their order.
void propertyValues(zval (&values)[PROPERTY_COUNT], zend_string* baseUrl, zend_string* name, zval* applications)
{
    ZVAL_STR_COPY(&values[BASE_URL], baseUrl);
    ZVAL_STR_COPY(&values[NAME], name);
    ZVAL_COPY(&values[APPLICATIONS], applications);
    ZVAL_FALSE(&values[IS_ROLLBACKABLE]);
}

} // namespace

void internProductPropertyNames()
{
    internNames(PROPERTY_NAMES, internedNames, PROPERTY_COUNT);
}

// What the constructor does to an object, a subclass's included: each property written
// as a script would write it.
static void setProductProperties(zval* self, zend_string* baseUrl, zend_string* name, zval* applications)
{
    zval values[PROPERTY_COUNT];
    propertyValues(values, baseUrl, name, applications);
    for (int i = 0; i < PROPERTY_COUNT; ++i) {
        add_property_zval(self, PROPERTY_NAMES[i], &values[i]);
        zval_ptr_dtor(&values[i]);
    }
}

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

    setProductProperties(ZEND_THIS, baseUrl, name, applications);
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
static bool makeApplications(const YDProductValues& product, zval* applications)
{
    array_init(applications);
    for (const YDVersionValues& version : product.versions) {
        zval object;
        if (!createDeploymentApplicationObject(version, &object))
            return false;
        zend_string* id = zend_string_concat3(ZSTR_VAL(product.baseUrl), ZSTR_LEN(product.baseUrl), "@", 1,
                                              ZSTR_VAL(version.version), ZSTR_LEN(version.version));
        zend_symtable_update(Z_ARRVAL_P(applications), id, &object);
        zend_string_release(id);
    }
    return true;
}

bool createDeploymentProductObject(const YDProductValues& product, zval* object)
{
    YDebug line = YDebug::yDebug2(YD_LOG);
    if (line.active()) {
        const int persistencyId = -1; // a product from an answer has no row of its own
        line << "Creating deployment product object for" << persistencyId << qtext(product.name)
             << qtext(product.baseUrl) << endl;
    }
    YDZval applications;
    if (!makeApplications(product, applications.get()))
        return false;
    object_init_ex(object, deployment_product_class_entry_ptr);
    zval values[PROPERTY_COUNT];
    propertyValues(values, product.baseUrl, product.name, applications.get());
    setNewObjectProperties(Z_OBJ_P(object), internedNames, values, PROPERTY_COUNT);
    return true;
}
