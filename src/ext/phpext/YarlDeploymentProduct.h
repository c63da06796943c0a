#ifndef YARLDEPLOYMENTPRODUCT_H
#define YARLDEPLOYMENTPRODUCT_H

// Property names of YarlDeploymentProduct objects, in the order the constructor adds them.
#define PROD_BASE_URL_MEMBER "_baseUrl"
#define PROD_NAME_MEMBER "_name"
#define PROD_APPLICATIONS_MEMBER "_applications"
#define PROD_IS_ROLLBACKABLE_MEMBER "_isRollbackable"

#endif
