#ifndef YARLDEPLOYMENTAPPLICATION_H
#define YARLDEPLOYMENTAPPLICATION_H

// Property names of YarlDeploymentApplication objects, in the order the constructor adds them.
#define APP_NAME_MEMBER "_name"
#define APP_VERSION_MEMBER "_version"
#define APP_BASE_URL_MEMBER "_baseUrl"
#define APP_STATUS_MEMBER "_status"
#define APP_LAST_UPDATED_MEMBER "_lastUpdated"
#define APP_PRODUCT_ID_MEMBER "_productId"

#include "YDRecordConverters.h"

extern "C" {
#include "php.h"
}

// Makes the property names once, at module start-up.
void internApplicationPropertyNames();

// A new YarlDeploymentApplication object with a version's values, property for property
// as its constructor makes it (without a constructor call); false (and no object) when it
// cannot be made.
bool createDeploymentApplicationObject(const YDVersionValues& version, zval* object);

#endif
