--TEST--
YarlDeploymentProduct: properties, getters and misuse
--INI--
error_reporting=E_ALL
--FILE--
<?php
$product = new YarlDeploymentProduct('/shop', 'Shop', []);
var_dump($product->getId(), $product->getBaseUrl(), $product->getName(), $product->isRollbackable(),
    $product->getApplications());
var_dump(array_keys(get_object_vars($product)));

$app = new YarlDeploymentApplication('Shop', '1.0', '/shop', 0, 1);
$withApps = new YarlDeploymentProduct('/shop', 'Shop', ['/shop@1.0' => $app]);
var_dump($withApps->getApplications()['/shop@1.0'] === $app);

// getters return copies: changing the result leaves the object as it was
$apps = $withApps->getApplications();
$apps['x'] = 1;
var_dump(count($withApps->getApplications()));

foreach ([['/a', 'A'], ['/a', 'A', 'not an array']] as $args) {
    try {
        new YarlDeploymentProduct(...$args);
    } catch (Error $e) {
        echo get_class($e), ': ', $e->getMessage(), "\n";
    }
}
?>
--EXPECT--
string(5) "/shop"
string(5) "/shop"
string(4) "Shop"
bool(false)
array(0) {
}
array(4) {
  [0]=>
  string(8) "_baseUrl"
  [1]=>
  string(5) "_name"
  [2]=>
  string(13) "_applications"
  [3]=>
  string(15) "_isRollbackable"
}
bool(true)
int(1)
ArgumentCountError: YarlDeploymentProduct::__construct() expects exactly 3 arguments, 2 given
TypeError: YarlDeploymentProduct::__construct(): Argument #3 ($applications) must be of type array, string given
