#ifndef YARLDEPLOYMENTPRODUCT_H
#define YARLDEPLOYMENTPRODUCT_H

#include "YDPropertyNames.h"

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
