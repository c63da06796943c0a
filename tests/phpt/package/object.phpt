--TEST--
YarlDeploymentPackage: construction, properties, and scripts that misuse the object or its properties
--INI--
error_reporting=E_ALL
--FILE--
<?php
require __DIR__ . '/include/packages.inc';

function attempt(callable $call): void
{
    try {
        $result = $call();
        echo 'returned ', work_relative(json_encode($result, JSON_UNESCAPED_SLASHES)), "\n";
    } catch (Throwable $e) {
        echo get_class($e), ' ', $e->getCode(), ': ', work_relative($e->getMessage()), "\n";
        if ($previous = $e->getPrevious()) {
            echo '  after ', get_class($previous), ': ', $previous->getMessage(), "\n";
        }
    }
}

// The path is kept as given, and nothing is read at construction.
$package = new YarlDeploymentPackage('relative/pkg.zip');
var_dump($package);
foreach ([[], ['a.zip', 'b.zip'], [['a.zip']], ["a.zip\0.txt"], ['']] as $args) {
    attempt(fn() => new YarlDeploymentPackage(...$args));
}
attempt(fn() => YarlDeploymentPackage('a.zip'));
attempt(fn() => YarlDeploymentPackage::getInfo());

// The class-named method constructs too, and the other methods ignore arguments.
$package->YarlDeploymentPackage(package_zip('minimal'));
var_dump(work_relative($package->getPath('x')), $package->validate(1, 2), $package->getInfo(extra: 1)['name']);

// getPath gives the property as the script left it.
$package->_packageFile = 42;
var_dump($package->getPath());
unset($package->_packageFile);
var_dump($package->getPath());

// validate quotes the property converted the way PHP converts it.
$missing = new YarlDeploymentPackage(package_work_dir() . '/missing.zip');
foreach ([42, ['a'], new class { function __toString(): string { return 'stringable'; } }, new stdClass] as $value) {
    $missing->_packageFile = $value;
    attempt(fn() => $missing->validate());
}
unset($missing->_packageFile);
attempt(fn() => $missing->validate());

// Without its native state only getPath still works.
$package = new YarlDeploymentPackage(package_zip('full'));
unset($package->_objectData);
foreach (['getInfo', 'validate', 'getPrerequisites', 'getRequiredParams', 'getPath'] as $method) {
    attempt(fn() => $package->$method());
}
$package->_objectData = (new YarlDeploymentManager('unix:///nonexistent.sock'))->_objectData;
attempt(fn() => $package->getInfo());
?>
--EXPECTF--
object(YarlDeploymentPackage)#%d (2) {
  ["_packageFile"]=>
  string(16) "relative/pkg.zip"
  ["_objectData"]=>
  resource(%d) of type (Internal YD Package Data)
}
ArgumentCountError 0: YarlDeploymentPackage::__construct() expects exactly 1 argument, 0 given
ArgumentCountError 0: YarlDeploymentPackage::__construct() expects exactly 1 argument, 2 given
TypeError 0: YarlDeploymentPackage::__construct(): Argument #1 ($packageFile) must be of type string, array given
ValueError 0: YarlDeploymentPackage::__construct(): Argument #1 ($packageFile) must not contain any null bytes
[%s ERROR] Empty package file%w
YarlDeploymentException 2: Empty package file
Error 0: YarlDeploymentPackage() must be called on an object: use new YarlDeploymentPackage(...)
Error 0: Non-static method YarlDeploymentPackage::getInfo() cannot be called statically
string(16) "WORK/minimal.zip"
bool(true)
string(7) "Minimal"
int(42)

Warning: Undefined property: YarlDeploymentPackage::$_packageFile in %s on line %d
NULL
[%s ERROR] Can't read package file %s/missing.zip.%w
[%s ERROR] Error reading package file 42. Can't read package file %s/missing.zip.%w
YarlDeploymentException 8: Error reading package file 42. Can't read package file WORK/missing.zip.

Warning: Array to string conversion in %s on line %d
[%s ERROR] Error reading package file Array. Can't read package file %s/missing.zip.%w
YarlDeploymentException 8: Error reading package file Array. Can't read package file WORK/missing.zip.
[%s ERROR] Error reading package file stringable. Can't read package file %s/missing.zip.%w
YarlDeploymentException 8: Error reading package file stringable. Can't read package file WORK/missing.zip.
[%s ERROR] Error reading package file . Can't read package file %s/missing.zip.%w
YarlDeploymentException 8: Error reading package file . Can't read package file WORK/missing.zip.
  after Error: Object of class stdClass could not be converted to string

Warning: Undefined property: YarlDeploymentPackage::$_packageFile in %s on line %d
[%s ERROR] Error reading package file . Can't read package file %s/missing.zip.%w
YarlDeploymentException 8: Error reading package file . Can't read package file WORK/missing.zip.
[%s ERROR] Unable to find _objectData resource!%w
YarlDeploymentException 1: Unable to find _objectData resource!
[%s ERROR] Unable to find _objectData resource!%w
YarlDeploymentException 1: Unable to find _objectData resource!
[%s ERROR] Unable to find _objectData resource!%w
YarlDeploymentException 1: Unable to find _objectData resource!
[%s ERROR] Unable to find _objectData resource!%w
YarlDeploymentException 1: Unable to find _objectData resource!
returned "WORK/full.zip"
TypeError 0: YarlDeploymentPackage::getInfo(): supplied resource is not a valid Internal YD Package Data resource
