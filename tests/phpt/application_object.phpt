--TEST--
YarlDeploymentApplication: properties, getters, constants and misuse
--INI--
error_reporting=E_ALL
--FILE--
<?php
$app = new YarlDeploymentApplication('Shop', '1.2', '/shop', 1, 1000);
var_dump($app->getId(), $app->getProductId(), $app->getStatus() === YarlDeploymentApplication::STATUS_ACTIVE,
    $app->getLastUpdatedTime(), $app->getVersion());
var_dump(array_keys(get_object_vars($app)));
var_dump([YarlDeploymentApplication::STATUS_STAGED, YarlDeploymentApplication::STATUS_ACTIVE,
    YarlDeploymentApplication::STATUS_INACTIVE]);

$utf8 = new YarlDeploymentApplication('Büro', '2.0', '/büro', 0, 5);
var_dump($utf8->getId());

// The class-named method is the constructor's alias.
$again = (new ReflectionClass('YarlDeploymentApplication'))->newInstanceWithoutConstructor();
$again->YarlDeploymentApplication('A', '1', '/a', 2, 7);
var_dump($again->getId());

try {
    new YarlDeploymentApplication('Shop', '1.2', '/shop', 1);
} catch (ArgumentCountError $e) {
    echo get_class($e), ': ', $e->getMessage(), "\n";
}

// A script may replace or remove properties: getters never crash.
$app->_version = ['not', 'a', 'string'];
var_dump($app->getId());
unset($app->_status);
var_dump($app->getStatus());

try {
    YarlDeploymentApplication('Shop', '1.2', '/shop', 1, 1000);
} catch (Error $e) {
    echo get_class($e), ': ', $e->getMessage(), "\n";
}
?>
--EXPECTF--
string(9) "/shop@1.2"
string(5) "/shop"
bool(true)
int(1000)
string(3) "1.2"
array(6) {
  [0]=>
  string(5) "_name"
  [1]=>
  string(8) "_version"
  [2]=>
  string(8) "_baseUrl"
  [3]=>
  string(7) "_status"
  [4]=>
  string(12) "_lastUpdated"
  [5]=>
  string(10) "_productId"
}
array(3) {
  [0]=>
  int(0)
  [1]=>
  int(1)
  [2]=>
  int(2)
}
string(10) "/büro@2.0"
string(4) "/a@1"
ArgumentCountError: YarlDeploymentApplication::__construct() expects exactly 5 arguments, 4 given

Warning: Array to string conversion in %s on line %d
string(11) "/shop@Array"

Warning: Undefined property: YarlDeploymentApplication::$_status in %s on line %d
NULL
Error: YarlDeploymentApplication() must be called on an object: use new YarlDeploymentApplication(...)
