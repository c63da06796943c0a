#ifndef YARLDEPLOYMENTAPPLICATION_H
#define YARLDEPLOYMENTAPPLICATION_H

// Property names of YarlDeploymentApplication objects, in the order the constructor adds them.
#include "YDPropertyNames.h"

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
