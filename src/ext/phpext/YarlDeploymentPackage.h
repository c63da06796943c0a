#ifndef YARLDEPLOYMENTPACKAGE_H
#define YARLDEPLOYMENTPACKAGE_H

// Property names of YarlDeploymentPackage objects, in the order the constructor adds them.
#define PACKAGE_FILE_MEMBER "_packageFile"
#define PACKAGE_OBJECT_DATA_MEMBER "_objectData"

extern "C" {
#include "php.h"
}

// False, after the engine's open_basedir warning, when open_basedir forbids reading the
// package file, as it would forbid PHP's own file functions.
bool packageFileAllowed(const zend_string* path);

#endif
