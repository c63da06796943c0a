--TEST--
YarlDeploymentPackage: the package is read once, on first use, and the outcome holds for the object's life
--FILE--
<?php
require __DIR__ . '/include/packages.inc';
require getenv('YARL_SOURCE_DIR') . '/tests/phpt/include/child.inc';

// Construction reads nothing: the file may appear only afterwards.
$path = package_work_dir() . '/late.zip';
$package = new YarlDeploymentPackage($path);
copy(package_zip('full'), $path);
var_dump($package->getInfo()['name']);

// After the first read the file is no longer needed.
unlink($path);
var_dump($package->validate(), $package->getInfo()['version'], count($package->getRequiredParams()));

// A failed read is not retried, even when the file has become readable meanwhile.
$package = new YarlDeploymentPackage($path);
try {
    $package->validate();
} catch (YarlDeploymentException $e) {
    echo $e->getCode(), "\n";
}
copy(package_zip('full'), $path);
try {
    $package->validate();
} catch (YarlDeploymentException $e) {
    echo $e->getCode(), ': ', work_relative($e->getMessage()), "\n";
}
var_dump($package->getInfo()['name'], $package->getRequiredParams(), $package->getPrerequisites());

// The log shows one read for all the calls on one object, and no extraction at all.
$code = sprintf('$p = new YarlDeploymentPackage(%s);
    $p->getInfo(); $p->validate(); $p->getPrerequisites(); $p->getRequiredParams(); $p->getInfo();',
    var_export(package_zip('full'), true));
$log = run_php_child($code, ['yarl_deployment.log_verbosity_level' => 5], ['TMPDIR' => package_work_dir() . '/tmp']);
echo implode("\n", preg_grep('/YarlDeploymentPackage|initData|Executing|unzip completed/', explode("\n", work_relative($log)))), "\n";
?>
--EXPECTF--
string(9) "Yarl Shop"
bool(true)
string(5) "2.1.0"
int(48)
[%s ERROR] Can't read package file %s/late.zip.%w
[%s ERROR] Error reading package file %s/late.zip. Can't read package file %s/late.zip.%w
8
[%s ERROR] Error reading package file %s/late.zip. Can't read package file %s/late.zip.%w
8: Error reading package file WORK/late.zip. Can't read package file WORK/late.zip.
string(0) ""
array(0) {
}
string(0) ""
[DBG3] YarlDeploymentPackage: new object instantiated for WORK/full.zip
[DBG3] YDPackageHandler::initData
