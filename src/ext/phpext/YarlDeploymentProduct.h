#ifndef YARLDEPLOYMENTPRODUCT_H
#define YARLDEPLOYMENTPRODUCT_H

// Property names of YarlDeploymentProduct objects, in the order the constructor adds them.
#define PROD_BASE_URL_MEMBER "_baseUrl"
#define PROD_NAME_MEMBER "_name"
#define PROD_APPLICATIONS_MEMBER "_applications"
#define PROD_IS_ROLLBACKABLE_MEMBER "_isRollbackable"

#include "YDRecordConverters.h"

extern "C" {
#include "php.h"
}

// Makes the property names once, at module start-up.
void internProductPropertyNames();

// A new YarlDeploymentProduct object with a product's values, holding one application
// object per version keyed by application id, property for property as the constructors
// make them (without constructor calls); false (and no object) when any of the objects
// cannot be made.
bool createDeploymentProductObject(const YDProductValues& product, zval* object);

#endif
