--TEST--
YarlDeploymentManager: products and versions from the daemon's answers become objects
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/fakedaemon/fakedaemon.inc';

function version(string $base, string $name, string $version, int $status, array $drop = []): array {
    $v = ['baseUrl' => $base, 'name' => $name, 'version' => $version, 'status' => $status,
          'lastUpdated' => 1000 + $status, 'userParams' => 'a;#*1;#*', 'ydParams' => ''];
    return array_diff_key($v, array_flip($drop));
}
$products = [
    // member names are not used: the keys come from the base URLs
    'first' => ['baseUrl' => '/shop', 'name' => 'Shop', 'versions' => [
        'x' => version('/shop', 'Shop', '1.0', 2), 'y' => version('/shop', 'Shop', '1.1', 1),
        'z' => version('/shop', 'Shop', '1.2', 0, ['lastUpdated'])]],
    'second' => ['baseUrl' => '/büro', 'name' => 'Büro', 'versions' => []],
];
$daemon = fake_daemon_start([
    [['frame' => json_encode($products)]],
    [['frame' => json_encode(['status' => true, 'data' => $products['first']])]],
]);
$manager = new YarlDeploymentManager($daemon['binding']);

$all = $manager->getProducts();
var_dump(array_keys($all));
foreach ($all as $key => $product) {
    echo get_class($product), ' ', $product->getId(), ' ', $product->getName(), ' ', $product->getBaseUrl(), "\n";
    foreach ($product->getApplications() as $id => $app) {
        echo "  $id: ", $app->getId(), ' ', $app->getVersion(), ' ', $app->getStatus(), ' ',
             $app->getLastUpdatedTime(), ' ', $app->getProductId(), "\n";
    }
}

// The same objects, property for property and in the same order, as the constructors make.
$made = new YarlDeploymentProduct('/shop', 'Shop', [
    '/shop@1.0' => new YarlDeploymentApplication('Shop', '1.0', '/shop', 2, 1002),
    '/shop@1.1' => new YarlDeploymentApplication('Shop', '1.1', '/shop', 1, 1001)]);
var_dump(print_r($made, true) === print_r($all['/shop'], true));

$shop = $manager->getProductById('/shop');
var_dump(array_keys($shop->getApplications()), $shop->isRollbackable());
fake_daemon_stop($daemon);
?>
--EXPECTF--
[%s ERROR] Missing "lastUpdated" field in json%w
array(2) {
  [0]=>
  string(5) "/shop"
  [1]=>
  string(6) "/büro"
}
YarlDeploymentProduct /shop Shop /shop
  /shop@1.0: /shop@1.0 1.0 2 1002 /shop
  /shop@1.1: /shop@1.1 1.1 1 1001 /shop
YarlDeploymentProduct /büro Büro /büro
bool(true)
[%s ERROR] Missing "lastUpdated" field in json%w
array(2) {
  [0]=>
  string(9) "/shop@1.0"
  [1]=>
  string(9) "/shop@1.1"
}
bool(false)
