#ifndef YARLDEPLOYMENTPACKAGE_H
#define YARLDEPLOYMENTPACKAGE_H

// Property names of YarlDeploymentPackage objects, in the order the constructor adds them.
#define PACKAGE_FILE_MEMBER "_packageFile"
#define PACKAGE_OBJECT_DATA_MEMBER "_objectData"

#endif
