--TEST--
A process that loads the module and uses none of its classes maps neither the core nor Qt; the first call of a method or function loads them, in the same process
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/phpt/include/child.inc';
require getenv('YARL_SOURCE_DIR') . '/tests/phpt/package/include/packages.inc';
$zip = package_zip('full');

// What the child has mapped of the core and of Qt, one line.
$mapped = 'function mapped($when) { $maps = file_get_contents("/proc/self/maps");
    printf("%s: core %s, Qt %s\n", $when, str_contains($maps, "yarl_deployment_core.so") ? "mapped" : "not mapped",
           preg_match("/libQt6Core\\.so/", $maps) ? "mapped" : "not mapped"); }';

echo "-- nothing used\n";
echo run_php_child("$mapped mapped('php -r \"\"');");

echo "-- what start-up made, seen without a call\n";
echo run_php_child("$mapped
    var_dump(extension_loaded('Yarl Deployment'), class_exists('YarlDeploymentPackage'), YD_ERROR_FILE_ERROR);
    var_dump((string) (new ReflectionMethod('YarlDeploymentPackage', 'getInfo'))->getReturnType());
    var_dump(function_exists('YarlDeploymentManager'), ini_get('yarl_deployment.default_binding'));
    ob_start(); phpinfo(INFO_MODULES); preg_match('/^Enable => .*\$/m', ob_get_clean(), \$row); echo \$row[0], \"\\n\";
    class MyPackage extends YarlDeploymentPackage {}
    mapped('reflection, constants, information table, a subclass');");

echo "-- first use in the same process\n";
echo run_php_child("$mapped
    mapped('before');
    \$info = (new YarlDeploymentPackage('$zip'))->getInfo();
    mapped('after');
    var_dump(\$info['name']);
    // Later calls, the subclass declared before the first use and the global functions go
    // to the core too.
    class MyPackage extends YarlDeploymentPackage {}
    var_dump((new MyPackage('$zip'))->getInfo()['version'] === \$info['version']);
    var_dump((new YarlDeploymentPackage('$zip'))->getPath() === '$zip');
    try { YarlDeploymentProduct('u', 'n', []); } catch (Error \$e) { echo \$e->getMessage(), \"\\n\"; }");

echo "-- first use through a subclass and a global function\n";
echo run_php_child("$mapped
    class MyProduct extends YarlDeploymentProduct {}
    \$p = new MyProduct('http://base', 'name', []);
    var_dump(\$p->getName(), \$p->getBaseUrl());
    mapped('after');");
echo run_php_child("$mapped
    try { YarlDeploymentProduct('u', 'n', []); } catch (Error \$e) { echo \$e->getMessage(), \"\\n\"; }
    mapped('after');");

echo "-- start-up work that needs the core loads it at start-up: the DBG1 start-up line\n";
echo run_php_child("$mapped mapped('verbosity 3');", ['yarl_deployment.log_verbosity_level' => 3]);

echo "-- a module without its core beside it\n";
$dir = sys_get_temp_dir() . '/yarl-lazy-' . bin2hex(random_bytes(4));
mkdir($dir);
copy(getenv('YARL_MODULE'), "$dir/yarl_deployment.so");
putenv('YARL_MODULE=' . "$dir/yarl_deployment.so");
echo str_replace($dir, 'DIR', run_php_child("$mapped
    var_dump(class_exists('YarlDeploymentPackage'));
    try { new YarlDeploymentPackage('$zip'); } catch (Error \$e) { echo get_class(\$e), ': ', \$e->getMessage(), \"\\n\"; }
    try { new YarlDeploymentPackage('$zip'); } catch (Error \$e) { echo get_class(\$e), ': ', \$e->getMessage(), \"\\n\"; }
    mapped('after');"));
unlink("$dir/yarl_deployment.so");
rmdir($dir);
?>
--EXPECTF--
-- nothing used
php -r "": core not mapped, Qt not mapped
-- what start-up made, seen without a call
bool(true)
bool(true)
int(8)
string(11) "array|false"
bool(true)
string(27) "unix://yarl_deployment.sock"
Enable => Yes
reflection, constants, information table, a subclass: core not mapped, Qt not mapped
-- first use in the same process
before: core not mapped, Qt not mapped
after: core mapped, Qt mapped
string(%d) "%s"
bool(true)
bool(true)
YarlDeploymentProduct() must be called on an object: use new YarlDeploymentProduct(...)
-- first use through a subclass and a global function
string(4) "name"
string(11) "http://base"
after: core mapped, Qt mapped
YarlDeploymentProduct() must be called on an object: use new YarlDeploymentProduct(...)
after: core mapped, Qt mapped
-- start-up work that needs the core loads it at start-up: the DBG1 start-up line
[DBG1] Deployment extension loaded at pid %d
verbosity 3: core mapped, Qt mapped
[DBG1] Deployment extension unloaded at pid %d
-- a module without its core beside it
bool(true)
Error: Yarl Deployment cannot start: cannot load DIR/yarl_deployment_core.so: DIR/yarl_deployment_core.so: cannot open shared object file: No such file or directory
Error: Yarl Deployment cannot start: cannot load DIR/yarl_deployment_core.so: DIR/yarl_deployment_core.so: cannot open shared object file: No such file or directory
after: core not mapped, Qt not mapped
