--TEST--
A log set-up that fails leaves the module loaded but disabled, without classes, and its information table says so
--SKIPIF--
<?php if (!is_file(getenv('YARL_BUILD_DIR') . '/tests/libyarl_test_fail_recursive_mutex.so')) die('skip preload library not built'); ?>
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/phpt/include/child.inc';

$env = ['LD_PRELOAD' => getenv('YARL_BUILD_DIR') . '/tests/libyarl_test_fail_recursive_mutex.so'];
echo run_php_child('var_dump(extension_loaded("Yarl Deployment"), class_exists("YarlDeploymentManager"),
    class_exists("YarlDeploymentException"), defined("YD_ERROR_UNKNOWN"), ini_get("yarl_deployment.default_binding"));
    ob_start(); phpinfo(INFO_MODULES); preg_match("/^Enable => .*$/m", ob_get_clean(), $row); echo $row[0], "\n";',
    ['display_startup_errors' => 1], $env);
?>
--EXPECTF--
%AFatal error: Yarl Deployment is disabled: pthread_mutex_init() failed: EAGAIN in Unknown on line 0
bool(true)
bool(false)
bool(false)
bool(false)
string(27) "unix://yarl_deployment.sock"
Enable => No
