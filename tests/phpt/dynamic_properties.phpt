--TEST--
Scripts may add properties to the module's objects without deprecation notices
--INI--
error_reporting=E_ALL
--FILE--
<?php
foreach (['YarlDeploymentManager', 'YarlDeploymentProduct', 'YarlDeploymentPackage',
          'YarlDeploymentApplication', 'YarlDeploymentException'] as $class) {
    $object = (new ReflectionClass($class))->newInstanceWithoutConstructor();
    $object->extra = $class;
    echo $object->extra, "\n";
}
?>
--EXPECT--
YarlDeploymentManager
YarlDeploymentProduct
YarlDeploymentPackage
YarlDeploymentApplication
YarlDeploymentException
