/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: 1c463ba2c03d3f8ccc41132c93ac5ff3b47e5fe3 */




static const zend_function_entry class_YarlDeploymentManager_methods[] = {
	ZEND_FE_END
};


static const zend_function_entry class_YarlDeploymentProduct_methods[] = {
	ZEND_FE_END
};


static const zend_function_entry class_YarlDeploymentPackage_methods[] = {
	ZEND_FE_END
};


static const zend_function_entry class_YarlDeploymentApplication_methods[] = {
	ZEND_FE_END
};


static const zend_function_entry class_YarlDeploymentException_methods[] = {
	ZEND_FE_END
};

static void register_yarl_deployment_symbols(int module_number)
{
	REGISTER_LONG_CONSTANT("YD_ERROR_NO_ERROR", YD_ERROR_NO_ERROR, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("YD_ERROR_UNKNOWN", YD_ERROR_UNKNOWN, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("YD_ERROR_INVALID_PARAMETER", YD_ERROR_INVALID_PARAMETER, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("YD_ERROR_SERVER_ERR", YD_ERROR_SERVER_ERR, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("YD_ERROR_NETWORK_ERR", YD_ERROR_NETWORK_ERR, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("YD_ERROR_TIMEOUT", YD_ERROR_TIMEOUT, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("YD_ERROR_SCHEMA", YD_ERROR_SCHEMA, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("YD_ERROR_FILE_ERROR", YD_ERROR_FILE_ERROR, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("YD_STATUS_OFF", YD_STATUS_OFF, CONST_PERSISTENT);
	REGISTER_LONG_CONSTANT("YD_STATUS_ON", YD_STATUS_ON, CONST_PERSISTENT);
}

static zend_class_entry *register_class_YarlDeploymentManager(void)
{
	zend_class_entry ce, *class_entry;

	INIT_CLASS_ENTRY(ce, "YarlDeploymentManager", class_YarlDeploymentManager_methods);
	class_entry = zend_register_internal_class_ex(&ce, NULL);
	class_entry->ce_flags |= ZEND_ACC_ALLOW_DYNAMIC_PROPERTIES;

	zend_string *attribute_name_AllowDynamicProperties_class_YarlDeploymentManager = zend_string_init_interned("AllowDynamicProperties", sizeof("AllowDynamicProperties") - 1, 1);
	zend_add_class_attribute(class_entry, attribute_name_AllowDynamicProperties_class_YarlDeploymentManager, 0);
	zend_string_release(attribute_name_AllowDynamicProperties_class_YarlDeploymentManager);

	return class_entry;
}

static zend_class_entry *register_class_YarlDeploymentProduct(void)
{
	zend_class_entry ce, *class_entry;

	INIT_CLASS_ENTRY(ce, "YarlDeploymentProduct", class_YarlDeploymentProduct_methods);
	class_entry = zend_register_internal_class_ex(&ce, NULL);
	class_entry->ce_flags |= ZEND_ACC_ALLOW_DYNAMIC_PROPERTIES;

	zend_string *attribute_name_AllowDynamicProperties_class_YarlDeploymentProduct = zend_string_init_interned("AllowDynamicProperties", sizeof("AllowDynamicProperties") - 1, 1);
	zend_add_class_attribute(class_entry, attribute_name_AllowDynamicProperties_class_YarlDeploymentProduct, 0);
	zend_string_release(attribute_name_AllowDynamicProperties_class_YarlDeploymentProduct);

	return class_entry;
}

static zend_class_entry *register_class_YarlDeploymentPackage(void)
{
	zend_class_entry ce, *class_entry;

	INIT_CLASS_ENTRY(ce, "YarlDeploymentPackage", class_YarlDeploymentPackage_methods);
	class_entry = zend_register_internal_class_ex(&ce, NULL);
	class_entry->ce_flags |= ZEND_ACC_ALLOW_DYNAMIC_PROPERTIES;

	zend_string *attribute_name_AllowDynamicProperties_class_YarlDeploymentPackage = zend_string_init_interned("AllowDynamicProperties", sizeof("AllowDynamicProperties") - 1, 1);
	zend_add_class_attribute(class_entry, attribute_name_AllowDynamicProperties_class_YarlDeploymentPackage, 0);
	zend_string_release(attribute_name_AllowDynamicProperties_class_YarlDeploymentPackage);

	return class_entry;
}

static zend_class_entry *register_class_YarlDeploymentApplication(void)
{
	zend_class_entry ce, *class_entry;

	INIT_CLASS_ENTRY(ce, "YarlDeploymentApplication", class_YarlDeploymentApplication_methods);
	class_entry = zend_register_internal_class_ex(&ce, NULL);
	class_entry->ce_flags |= ZEND_ACC_ALLOW_DYNAMIC_PROPERTIES;

	zend_string *attribute_name_AllowDynamicProperties_class_YarlDeploymentApplication = zend_string_init_interned("AllowDynamicProperties", sizeof("AllowDynamicProperties") - 1, 1);
	zend_add_class_attribute(class_entry, attribute_name_AllowDynamicProperties_class_YarlDeploymentApplication, 0);
	zend_string_release(attribute_name_AllowDynamicProperties_class_YarlDeploymentApplication);

	return class_entry;
}

static zend_class_entry *register_class_YarlDeploymentException(zend_class_entry *class_entry_Exception)
{
	zend_class_entry ce, *class_entry;

	INIT_CLASS_ENTRY(ce, "YarlDeploymentException", class_YarlDeploymentException_methods);
	class_entry = zend_register_internal_class_ex(&ce, class_entry_Exception);
	class_entry->ce_flags |= ZEND_ACC_ALLOW_DYNAMIC_PROPERTIES;

	zend_string *attribute_name_AllowDynamicProperties_class_YarlDeploymentException = zend_string_init_interned("AllowDynamicProperties", sizeof("AllowDynamicProperties") - 1, 1);
	zend_add_class_attribute(class_entry, attribute_name_AllowDynamicProperties_class_YarlDeploymentException, 0);
	zend_string_release(attribute_name_AllowDynamicProperties_class_YarlDeploymentException);

	return class_entry;
}
