/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: 87837dc1d741cba0e895a1dfd41a82458d00fdd7 */

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_YarlDeploymentManager___construct, 0, 0, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, binding, IS_STRING, 0, "\"\"")
ZEND_END_ARG_INFO()

#define arginfo_class_YarlDeploymentManager_YarlDeploymentManager arginfo_class_YarlDeploymentManager___construct

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_MASK_EX(arginfo_class_YarlDeploymentManager_getProducts, 0, 0, MAY_BE_ARRAY|MAY_BE_FALSE)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_MASK_EX(arginfo_class_YarlDeploymentManager_getStatus, 0, 0, MAY_BE_LONG|MAY_BE_FALSE)
ZEND_END_ARG_INFO()

#define arginfo_class_YarlDeploymentManager_getNodes arginfo_class_YarlDeploymentManager_getProducts

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_YarlDeploymentManager_stage, 0, 3, YarlDeploymentApplication, MAY_BE_FALSE)
	ZEND_ARG_TYPE_INFO(0, package, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, yarlParams, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO(0, userParams, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, unused, IS_MIXED, 0, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_YarlDeploymentManager_activate, 0, 1, _IS_BOOL, 0)
	ZEND_ARG_TYPE_INFO(0, productId, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, execRunOnceScripts, _IS_BOOL, 0, "false")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_YarlDeploymentManager_remove, 0, 1, _IS_BOOL, 0)
	ZEND_ARG_TYPE_INFO(0, productId, IS_STRING, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_YarlDeploymentManager_rollback arginfo_class_YarlDeploymentManager_remove

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_YarlDeploymentManager_getApplicationById, 0, 1, YarlDeploymentApplication, MAY_BE_FALSE)
	ZEND_ARG_TYPE_INFO(0, id, IS_STRING, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_YarlDeploymentManager_getProductById, 0, 1, YarlDeploymentProduct, MAY_BE_FALSE)
	ZEND_ARG_TYPE_INFO(0, productId, IS_STRING, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_YarlDeploymentProduct___construct, 0, 0, 3)
	ZEND_ARG_TYPE_INFO(0, baseUrl, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, name, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, applications, IS_ARRAY, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_YarlDeploymentProduct_YarlDeploymentProduct arginfo_class_YarlDeploymentProduct___construct

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_YarlDeploymentProduct_getApplications, 0, 0, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_YarlDeploymentProduct_isRollbackable arginfo_class_YarlDeploymentProduct_getApplications

#define arginfo_class_YarlDeploymentProduct_getId arginfo_class_YarlDeploymentProduct_getApplications

#define arginfo_class_YarlDeploymentProduct_getName arginfo_class_YarlDeploymentProduct_getApplications

#define arginfo_class_YarlDeploymentProduct_getBaseUrl arginfo_class_YarlDeploymentProduct_getApplications

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_YarlDeploymentPackage___construct, 0, 0, 1)
	ZEND_ARG_TYPE_INFO(0, packageFile, IS_STRING, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_YarlDeploymentPackage_YarlDeploymentPackage arginfo_class_YarlDeploymentPackage___construct

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_YarlDeploymentPackage_getPath, 0, 0, IS_MIXED, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, ignored, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_MASK_EX(arginfo_class_YarlDeploymentPackage_getInfo, 0, 0, MAY_BE_ARRAY|MAY_BE_FALSE)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, ignored, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_YarlDeploymentPackage_validate, 0, 0, _IS_BOOL, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, ignored, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_MASK_EX(arginfo_class_YarlDeploymentPackage_getPrerequisites, 0, 0, MAY_BE_STRING|MAY_BE_FALSE)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, ignored, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_YarlDeploymentPackage_getRequiredParams arginfo_class_YarlDeploymentPackage_getInfo

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_YarlDeploymentApplication___construct, 0, 0, 5)
	ZEND_ARG_TYPE_INFO(0, name, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, version, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, baseUrl, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, status, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, lastUpdated, IS_LONG, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_YarlDeploymentApplication_YarlDeploymentApplication arginfo_class_YarlDeploymentApplication___construct

#define arginfo_class_YarlDeploymentApplication_getStatus arginfo_class_YarlDeploymentProduct_getApplications

#define arginfo_class_YarlDeploymentApplication_getVersion arginfo_class_YarlDeploymentProduct_getApplications

#define arginfo_class_YarlDeploymentApplication_getLastUpdatedTime arginfo_class_YarlDeploymentProduct_getApplications

#define arginfo_class_YarlDeploymentApplication_getProductId arginfo_class_YarlDeploymentProduct_getApplications

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_YarlDeploymentApplication_getId, 0, 0, IS_STRING, 0)
ZEND_END_ARG_INFO()


ZEND_METHOD(YarlDeploymentManager, __construct);
/* Each ZEND_METHOD declared here names a handler that a method table below takes the address of,
   so every class and method pair needs a matching ZEND_METHOD definition for the module to link. */
ZEND_METHOD(YarlDeploymentManager, getProducts);
ZEND_METHOD(YarlDeploymentManager, getStatus);
ZEND_METHOD(YarlDeploymentManager, getNodes);
ZEND_METHOD(YarlDeploymentManager, stage);
ZEND_METHOD(YarlDeploymentManager, activate);
ZEND_METHOD(YarlDeploymentManager, remove);
ZEND_METHOD(YarlDeploymentManager, rollback);
ZEND_METHOD(YarlDeploymentManager, getApplicationById);
ZEND_METHOD(YarlDeploymentManager, getProductById);
/* YarlDeploymentProduct.cpp defines these handlers. The getters return a copy of one property
   each, and getId and getBaseUrl both return the base URL property. */
ZEND_METHOD(YarlDeploymentProduct, __construct);
ZEND_METHOD(YarlDeploymentProduct, getApplications);
ZEND_METHOD(YarlDeploymentProduct, isRollbackable);
ZEND_METHOD(YarlDeploymentProduct, getId);
ZEND_METHOD(YarlDeploymentProduct, getName);
ZEND_METHOD(YarlDeploymentProduct, getBaseUrl);
/* These handlers are defined in YarlDeploymentPackage.cpp. Apart from the constructor, none of
   them parses parameters, which fits the variadic mixed "ignored" parameter their arginfo
   declares: a script may pass extra arguments and they are dropped. */
ZEND_METHOD(YarlDeploymentPackage, __construct);
ZEND_METHOD(YarlDeploymentPackage, getPath);
ZEND_METHOD(YarlDeploymentPackage, getInfo);
ZEND_METHOD(YarlDeploymentPackage, validate);
ZEND_METHOD(YarlDeploymentPackage, getPrerequisites);
ZEND_METHOD(YarlDeploymentPackage, getRequiredParams);
/* These are the YarlDeploymentApplication handlers, whose arginfo expects five constructor
   arguments: name, version, base URL, status and last-updated time. */
ZEND_METHOD(YarlDeploymentApplication, __construct);
ZEND_METHOD(YarlDeploymentApplication, getStatus);
ZEND_METHOD(YarlDeploymentApplication, getVersion);
ZEND_METHOD(YarlDeploymentApplication, getLastUpdatedTime);
ZEND_METHOD(YarlDeploymentApplication, getProductId);
ZEND_METHOD(YarlDeploymentApplication, getId);


/* Each ZEND_ME entry binds a method name, its handler, its arginfo and its visibility. The engine
   reads entries up to ZEND_FE_END, so every table must end with it. ZEND_MALIAS adds a public
   method named after the class that runs the __construct handler with its own arginfo. */
static const zend_function_entry class_YarlDeploymentManager_methods[] = {
	ZEND_ME(YarlDeploymentManager, __construct, arginfo_class_YarlDeploymentManager___construct, ZEND_ACC_PUBLIC)
	ZEND_MALIAS(YarlDeploymentManager, YarlDeploymentManager, __construct, arginfo_class_YarlDeploymentManager_YarlDeploymentManager, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentManager, getProducts, arginfo_class_YarlDeploymentManager_getProducts, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentManager, getStatus, arginfo_class_YarlDeploymentManager_getStatus, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentManager, getNodes, arginfo_class_YarlDeploymentManager_getNodes, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentManager, stage, arginfo_class_YarlDeploymentManager_stage, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentManager, activate, arginfo_class_YarlDeploymentManager_activate, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentManager, remove, arginfo_class_YarlDeploymentManager_remove, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentManager, rollback, arginfo_class_YarlDeploymentManager_rollback, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentManager, getApplicationById, arginfo_class_YarlDeploymentManager_getApplicationById, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentManager, getProductById, arginfo_class_YarlDeploymentManager_getProductById, ZEND_ACC_PUBLIC)
	ZEND_FE_END
};


/* The constructor's arginfo requires three arguments, matching ZEND_PARSE_PARAMETERS_START(3, 3)
   in the handler. If the count or types change, change the stub and the handler together, or
   reflection and the parser will disagree. */
static const zend_function_entry class_YarlDeploymentProduct_methods[] = {
	ZEND_ME(YarlDeploymentProduct, __construct, arginfo_class_YarlDeploymentProduct___construct, ZEND_ACC_PUBLIC)
	ZEND_MALIAS(YarlDeploymentProduct, YarlDeploymentProduct, __construct, arginfo_class_YarlDeploymentProduct_YarlDeploymentProduct, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentProduct, getApplications, arginfo_class_YarlDeploymentProduct_getApplications, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentProduct, isRollbackable, arginfo_class_YarlDeploymentProduct_isRollbackable, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentProduct, getId, arginfo_class_YarlDeploymentProduct_getId, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentProduct, getName, arginfo_class_YarlDeploymentProduct_getName, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentProduct, getBaseUrl, arginfo_class_YarlDeploymentProduct_getBaseUrl, ZEND_ACC_PUBLIC)
	ZEND_FE_END
};


/* getRequiredParams shares getInfo's arginfo, so both are declared to return an array or false.
   False is what the handlers leave when runGuardedMethod's lambda returns false, for example when
   the object has no package data. */
static const zend_function_entry class_YarlDeploymentPackage_methods[] = {
	ZEND_ME(YarlDeploymentPackage, __construct, arginfo_class_YarlDeploymentPackage___construct, ZEND_ACC_PUBLIC)
	ZEND_MALIAS(YarlDeploymentPackage, YarlDeploymentPackage, __construct, arginfo_class_YarlDeploymentPackage_YarlDeploymentPackage, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentPackage, getPath, arginfo_class_YarlDeploymentPackage_getPath, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentPackage, getInfo, arginfo_class_YarlDeploymentPackage_getInfo, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentPackage, validate, arginfo_class_YarlDeploymentPackage_validate, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentPackage, getPrerequisites, arginfo_class_YarlDeploymentPackage_getPrerequisites, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentPackage, getRequiredParams, arginfo_class_YarlDeploymentPackage_getRequiredParams, ZEND_ACC_PUBLIC)
	ZEND_FE_END
};


/* getId is the one getter here declared to return a string; the others use the mixed return type
   borrowed from YarlDeploymentProduct::getApplications. */
static const zend_function_entry class_YarlDeploymentApplication_methods[] = {
	ZEND_ME(YarlDeploymentApplication, __construct, arginfo_class_YarlDeploymentApplication___construct, ZEND_ACC_PUBLIC)
	ZEND_MALIAS(YarlDeploymentApplication, YarlDeploymentApplication, __construct, arginfo_class_YarlDeploymentApplication_YarlDeploymentApplication, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentApplication, getStatus, arginfo_class_YarlDeploymentApplication_getStatus, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentApplication, getVersion, arginfo_class_YarlDeploymentApplication_getVersion, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentApplication, getLastUpdatedTime, arginfo_class_YarlDeploymentApplication_getLastUpdatedTime, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentApplication, getProductId, arginfo_class_YarlDeploymentApplication_getProductId, ZEND_ACC_PUBLIC)
	ZEND_ME(YarlDeploymentApplication, getId, arginfo_class_YarlDeploymentApplication_getId, ZEND_ACC_PUBLIC)
	ZEND_FE_END
};


/* The table is empty because the exception class gets all its methods from the parent entry passed
   to register_class_YarlDeploymentException. */
static const zend_function_entry class_YarlDeploymentException_methods[] = {
	ZEND_FE_END
};

/* This function takes the module number and registers the script-visible constants.
   CONST_PERSISTENT keeps them across requests. The values come from YDErrorCode.h and
   php_yarl_deployment.h, which must be included before this header because it includes neither. */
static void register_yarl_deployment_symbols(int module_number)
{
	/* Scripts see the same error codes the core passes to raiseAndLog. For example,
	   YD_ERROR_INVALID_PARAMETER is raised for an empty package file, and validate() raises
	   whatever code the package handler reports. */
	REGISTER_LONG_CONSTANT("YD_ERROR_NO_ERROR", YD_ERROR_NO_ERROR, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("YD_ERROR_UNKNOWN", YD_ERROR_UNKNOWN, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("YD_ERROR_INVALID_PARAMETER", YD_ERROR_INVALID_PARAMETER, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("YD_ERROR_SERVER_ERR", YD_ERROR_SERVER_ERR, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("YD_ERROR_NETWORK_ERR", YD_ERROR_NETWORK_ERR, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("YD_ERROR_TIMEOUT", YD_ERROR_TIMEOUT, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("YD_ERROR_SCHEMA", YD_ERROR_SCHEMA, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("YD_ERROR_FILE_ERROR", YD_ERROR_FILE_ERROR, CONST_PERSISTENT);
	/* The two status constants take the enum values from php_yarl_deployment.h, 0 for off and 1
	   for on. */
	REGISTER_LONG_CONSTANT("YD_STATUS_OFF", YD_STATUS_OFF, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("YD_STATUS_ON", YD_STATUS_ON, CONST_PERSISTENT);
}

/* INIT_CLASS_ENTRY fills a stack template with the class name and method table.
   zend_register_internal_class_ex builds the engine's own entry from it and returns that entry,
   which is the handle to keep. A NULL parent makes this a root class. */
static zend_class_entry *register_class_YarlDeploymentManager(void)
{
	zend_class_entry ce, *class_entry;

	INIT_CLASS_ENTRY(ce, "YarlDeploymentManager", class_YarlDeploymentManager_methods);
	class_entry = zend_register_internal_class_ex(&ce, NULL);
	/* The class declares no properties, so the flag lets properties be added to its objects
	   without PHP's dynamic-property deprecation notice. */
	class_entry->ce_flags |= ZEND_ACC_ALLOW_DYNAMIC_PROPERTIES;

	/* The AllowDynamicProperties attribute makes the flag above visible through reflection. The
	   name is interned, so releasing it after zend_add_class_attribute leaves the attribute's
	   reference usable. */
	zend_string *attribute_name_AllowDynamicProperties_class_YarlDeploymentManager = zend_string_init_interned("AllowDynamicProperties", sizeof("AllowDynamicProperties") - 1, 1);
	zend_add_class_attribute(class_entry, attribute_name_AllowDynamicProperties_class_YarlDeploymentManager, 0);
	zend_string_release(attribute_name_AllowDynamicProperties_class_YarlDeploymentManager);

	return class_entry;
}

/* YarlDeploymentProduct gets its properties only at run time: the constructor writes them with
   add_property_zval, and createDeploymentProductObject writes them with setNewObjectProperties.
   Both depend on the dynamic-property flag set below. */
static zend_class_entry *register_class_YarlDeploymentProduct(void)
{
	zend_class_entry ce, *class_entry;

	INIT_CLASS_ENTRY(ce, "YarlDeploymentProduct", class_YarlDeploymentProduct_methods);
	class_entry = zend_register_internal_class_ex(&ce, NULL);
	/* Without this flag, each of the four properties the Product constructor adds would be an
	   undeclared property write on an object of this class. */
	class_entry->ce_flags |= ZEND_ACC_ALLOW_DYNAMIC_PROPERTIES;

	zend_string *attribute_name_AllowDynamicProperties_class_YarlDeploymentProduct = zend_string_init_interned("AllowDynamicProperties", sizeof("AllowDynamicProperties") - 1, 1);
	zend_add_class_attribute(class_entry, attribute_name_AllowDynamicProperties_class_YarlDeploymentProduct, 0);
	zend_string_release(attribute_name_AllowDynamicProperties_class_YarlDeploymentProduct);

	return class_entry;
}

/* The package constructor adds _packageFile and _objectData as plain properties. getPath and
   validate read _packageFile back, and packageHandler reaches the handler through the resource
   stored in _objectData. */
static zend_class_entry *register_class_YarlDeploymentPackage(void)
{
	zend_class_entry ce, *class_entry;

	INIT_CLASS_ENTRY(ce, "YarlDeploymentPackage", class_YarlDeploymentPackage_methods);
	class_entry = zend_register_internal_class_ex(&ce, NULL);
	/* Both package properties are undeclared, so they rely on this flag. A script can also
	   overwrite _packageFile, which is why validate converts it back to a string before reporting. */
	class_entry->ce_flags |= ZEND_ACC_ALLOW_DYNAMIC_PROPERTIES;

	zend_string *attribute_name_AllowDynamicProperties_class_YarlDeploymentPackage = zend_string_init_interned("AllowDynamicProperties", sizeof("AllowDynamicProperties") - 1, 1);
	zend_add_class_attribute(class_entry, attribute_name_AllowDynamicProperties_class_YarlDeploymentPackage, 0);
	zend_string_release(attribute_name_AllowDynamicProperties_class_YarlDeploymentPackage);

	return class_entry;
}

/* Besides the flag and attribute common to these classes, the Application class declares three
   public integer constants for its status values: staged 0, active 1 and inactive 2. */
static zend_class_entry *register_class_YarlDeploymentApplication(void)
{
	zend_class_entry ce, *class_entry;

	INIT_CLASS_ENTRY(ce, "YarlDeploymentApplication", class_YarlDeploymentApplication_methods);
	class_entry = zend_register_internal_class_ex(&ce, NULL);
	class_entry->ce_flags |= ZEND_ACC_ALLOW_DYNAMIC_PROPERTIES;

	/* zend_declare_class_constant_ex copies the value into the class, so a stack zval that holds a
	   plain long is enough. The NULL argument attaches no doc comment. */
	zval const_STATUS_STAGED_value;
	ZVAL_LONG(&const_STATUS_STAGED_value, 0);
	zend_string *const_STATUS_STAGED_name = zend_string_init_interned("STATUS_STAGED", sizeof("STATUS_STAGED") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_STATUS_STAGED_name, &const_STATUS_STAGED_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_STATUS_STAGED_name);

	/* STATUS_ACTIVE is 1. The next constant continues the sequence at 2, so the three values stay
	   distinct. */
	zval const_STATUS_ACTIVE_value;
	ZVAL_LONG(&const_STATUS_ACTIVE_value, 1);
	zend_string *const_STATUS_ACTIVE_name = zend_string_init_interned("STATUS_ACTIVE", sizeof("STATUS_ACTIVE") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_STATUS_ACTIVE_name, &const_STATUS_ACTIVE_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_STATUS_ACTIVE_name);

	/* STATUS_INACTIVE is 2. A new status needs its own distinct value here and in the stub. */
	zval const_STATUS_INACTIVE_value;
	ZVAL_LONG(&const_STATUS_INACTIVE_value, 2);
	zend_string *const_STATUS_INACTIVE_name = zend_string_init_interned("STATUS_INACTIVE", sizeof("STATUS_INACTIVE") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_STATUS_INACTIVE_name, &const_STATUS_INACTIVE_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_STATUS_INACTIVE_name);

	/* The same AllowDynamicProperties attribute as on the other classes is added after the
	   constants, and the attribute order has no effect on the constants. */
	zend_string *attribute_name_AllowDynamicProperties_class_YarlDeploymentApplication = zend_string_init_interned("AllowDynamicProperties", sizeof("AllowDynamicProperties") - 1, 1);
	zend_add_class_attribute(class_entry, attribute_name_AllowDynamicProperties_class_YarlDeploymentApplication, 0);
	zend_string_release(attribute_name_AllowDynamicProperties_class_YarlDeploymentApplication);

	return class_entry;
}

/* This class extends whatever entry the caller passes, so that entry must already be registered.
   If it were NULL, this would become a root class with no methods at all. */
static zend_class_entry *register_class_YarlDeploymentException(zend_class_entry *class_entry_Exception)
{
	zend_class_entry ce, *class_entry;

	INIT_CLASS_ENTRY(ce, "YarlDeploymentException", class_YarlDeploymentException_methods);
	/* Passing the parent to zend_register_internal_class_ex makes the new class inherit the
	   parent's methods and properties, which is what the empty method table relies on. */
	class_entry = zend_register_internal_class_ex(&ce, class_entry_Exception);
	class_entry->ce_flags |= ZEND_ACC_ALLOW_DYNAMIC_PROPERTIES;

	/* As with the other classes, the attribute mirrors the dynamic-property flag set just above
	   it. */
	zend_string *attribute_name_AllowDynamicProperties_class_YarlDeploymentException = zend_string_init_interned("AllowDynamicProperties", sizeof("AllowDynamicProperties") - 1, 1);
	zend_add_class_attribute(class_entry, attribute_name_AllowDynamicProperties_class_YarlDeploymentException, 0);
	zend_string_release(attribute_name_AllowDynamicProperties_class_YarlDeploymentException);

	/* The returned entry is the engine's class for this exception, and it is the handle that must
	   be used when creating objects of this class. */
	return class_entry;
}
