--TEST--
Constants, classes and directives the module registers
--FILE--
<?php
var_dump(extension_loaded('Yarl Deployment'), phpversion('Yarl Deployment'));

$constants = ['YD_ERROR_NO_ERROR' => 0, 'YD_ERROR_UNKNOWN' => 1, 'YD_ERROR_INVALID_PARAMETER' => 2,
    'YD_ERROR_SERVER_ERR' => 3, 'YD_ERROR_NETWORK_ERR' => 4, 'YD_ERROR_TIMEOUT' => 5,
    'YD_ERROR_SCHEMA' => 7, 'YD_ERROR_FILE_ERROR' => 8, 'YD_STATUS_OFF' => 0, 'YD_STATUS_ON' => 1];
$moduleConstants = get_defined_constants(true)['Yarl Deployment'];
var_dump($moduleConstants === $constants); // same names, values and order

foreach (['YarlDeploymentManager', 'YarlDeploymentProduct', 'YarlDeploymentPackage',
          'YarlDeploymentApplication', 'YarlDeploymentException'] as $class) {
    $r = new ReflectionClass($class);
    echo $class, ': ', $r->isInternal() ? 'internal' : 'user', ', ', $r->getExtensionName(), "\n";
}

$e = new YarlDeploymentException('text %s %d', YD_ERROR_SERVER_ERR);
var_dump($e instanceof Exception, $e->getMessage(), $e->getCode());

foreach (['daemon_connection_timeout', 'default_binding', 'log_verbosity_level', 'log_rotation_size'] as $name) {
    $directive = "yarl_deployment.$name";
    $all = ini_get_all('yarl deployment')[$directive];
    // System level only: a script cannot change them.
    echo $directive, ' = ', var_export(ini_get($directive), true), ', access ', $all['access'],
         ', ini_set ', var_export(ini_set($directive, '1'), true), "\n";
}
?>
--EXPECT--
bool(true)
string(3) "4.0"
bool(true)
YarlDeploymentManager: internal, Yarl Deployment
YarlDeploymentProduct: internal, Yarl Deployment
YarlDeploymentPackage: internal, Yarl Deployment
YarlDeploymentApplication: internal, Yarl Deployment
YarlDeploymentException: internal, Yarl Deployment
bool(true)
string(10) "text %s %d"
int(3)
yarl_deployment.daemon_connection_timeout = '30', access 4, ini_set false
yarl_deployment.default_binding = 'unix://yarl_deployment.sock', access 4, ini_set false
yarl_deployment.log_verbosity_level = '2', access 4, ini_set false
yarl_deployment.log_rotation_size = '10', access 4, ini_set false
