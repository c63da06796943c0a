#ifndef YDPROPERTYNAMES_H
#define YDPROPERTYNAMES_H

// Property names of the value objects, without Qt: the module interns them at start-up and
// its core, when it starts, takes the interned strings.

// YarlDeploymentProduct, in the order the constructor adds them.
#define PROD_BASE_URL_MEMBER "_baseUrl"
#define PROD_NAME_MEMBER "_name"
#define PROD_APPLICATIONS_MEMBER "_applications"
#define PROD_IS_ROLLBACKABLE_MEMBER "_isRollbackable"

// YarlDeploymentApplication, in the order the constructor adds them.
#define APP_NAME_MEMBER "_name"
#define APP_VERSION_MEMBER "_version"
#define APP_BASE_URL_MEMBER "_baseUrl"
#define APP_STATUS_MEMBER "_status"
#define APP_LAST_UPDATED_MEMBER "_lastUpdated"
#define APP_PRODUCT_ID_MEMBER "_productId"

#define YD_PROPERTY_NAMES                                                                          \
    PROD_BASE_URL_MEMBER, PROD_NAME_MEMBER, PROD_APPLICATIONS_MEMBER, PROD_IS_ROLLBACKABLE_MEMBER, \
        APP_NAME_MEMBER, APP_VERSION_MEMBER, APP_BASE_URL_MEMBER, APP_STATUS_MEMBER,               \
        APP_LAST_UPDATED_MEMBER, APP_PRODUCT_ID_MEMBER

#endif
