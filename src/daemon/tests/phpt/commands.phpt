--TEST--
Deployment daemon: every command through the module, with its success and its errors
--FILE--
<?php
require __DIR__ . '/include/daemon.inc';

function attempt(string $what, callable $call): void {
    try {
        $result = $call();
        echo "$what: ", is_object($result) ? get_class($result) . ' ' . $result->getId() : var_export($result, true), "\n";
    } catch (YarlDeploymentException $e) {
        echo "$what: code ", $e->getCode(), ': ', work_relative($e->getMessage()), "\n";
    }
}

$daemon = daemon_start();
$manager = new YarlDeploymentManager($daemon['binding']);
$shop10 = new YarlDeploymentPackage(daemon_package('Shop', '1.0'));
$shop11 = new YarlDeploymentPackage(daemon_package('Shop', '1.1', ['data/new.php' => 'new']));
$apps = $daemon['socket'] ? dirname($daemon['socket']) . '/data/apps' : '';

echo "-- queries on an empty registry\n";
var_dump($manager->getStatus(), $manager->getProducts());
attempt('getProductById /shop', fn() => $manager->getProductById('/shop'));

echo "-- stage\n";
$staged = $manager->stage($shop10, ['baseUrl' => '/shop'], ['admin_email' => 'admin@example.com']);
echo $staged->getId(), ' status ', $staged->getStatus(), ' ', $staged->getLastUpdatedTime() > 0 ? 'dated' : 'undated', "\n";
attempt('stage 1.1', fn() => $manager->stage($shop11, ['baseUrl' => '/shop/'], []));
attempt('stage without baseUrl', fn() => $manager->stage($shop10, [], []));
attempt('stage at /../../etc', fn() => $manager->stage($shop10, ['baseUrl' => '/../../etc'], []));
attempt('stage a missing file', fn() => $manager->stage(new YarlDeploymentPackage('/nonexistent/p.zip'), ['baseUrl' => '/x'], []));
attempt('stage a package of another application', fn() => $manager->stage(
    new YarlDeploymentPackage(daemon_package('Blog', '1.0')), ['baseUrl' => '/shop'], []));
attempt('stage with a nested parameter', fn() => $manager->stage($shop10, ['baseUrl' => '/shop'], ['a' => ['b']]));
echo implode(' ', tree_files($apps)), "\n";

echo "-- activate\n";
attempt('activate /shop@1.0', fn() => $manager->activate('/shop@1.0'));
echo 'current -> ', readlink("$apps/shop/current"), "\n";
attempt('activate /shop (newest staged)', fn() => $manager->activate('/shop'));
echo 'current -> ', readlink("$apps/shop/current"), "\n";
attempt('activate /shop again', fn() => $manager->activate('/shop'));
attempt('activate /shop@9.9', fn() => $manager->activate('/shop@9.9'));
attempt('activate /nothing', fn() => $manager->activate('/nothing'));
attempt('activate /shop@1.1 with run-once scripts (it has none)', fn() => $manager->activate('/shop@1.1', true));

echo "-- products\n";
$products = $manager->getProducts();
foreach ($products as $key => $product) {
    echo "$key: ", $product->getName(), ' ', daemon_versions($product), "\n";
}
$product = $manager->getProductById('/shop');
echo $product->getId(), ' ', daemon_versions($product), "\n";
attempt('getProductById /shop@1.0', fn() => $manager->getProductById('/shop@1.0'));

echo "-- rollback\n";
attempt('rollback /shop', fn() => $manager->rollback('/shop'));
echo daemon_versions($manager->getProductById('/shop')), ', current -> ', readlink("$apps/shop/current"), "\n";
attempt('rollback /shop again', fn() => $manager->rollback('/shop'));
attempt('rollback /nothing', fn() => $manager->rollback('/nothing'));

echo "-- remove\n";
attempt('remove /shop', fn() => $manager->remove('/shop'));
var_dump($manager->getProducts(), file_exists("$apps/shop"));
attempt('remove /shop again', fn() => $manager->remove('/shop'));

echo "-- stop\n";
var_dump(daemon_stop($daemon), file_exists($daemon['socket']), $manager->getStatus());
?>
--EXPECTF--
-- queries on an empty registry
int(1)
array(0) {
}
[%s ERROR] Unknown application /shop%w
getProductById /shop: code 2: Unknown application /shop
-- stage
/shop@1.0 status 0 dated
stage 1.1: YarlDeploymentApplication /shop@1.1
[%s ERROR] Missing base URL: yarlParams must name it as "baseUrl"%w
stage without baseUrl: code 2: Missing base URL: yarlParams must name it as "baseUrl"
[%s ERROR] Base URL /../../etc is refused: it would lie outside the install directory%w
stage at /../../etc: code 2: Base URL /../../etc is refused: it would lie outside the install directory
[%s ERROR] Bad package /nonexistent/p.zip: Can't read package file /nonexistent/p.zip.%w
stage a missing file: code 8: Bad package /nonexistent/p.zip: Can't read package file /nonexistent/p.zip.
[%s ERROR] Base URL /shop belongs to the application Shop, not to Blog%w
stage a package of another application: code 2: Base URL /shop belongs to the application Shop, not to Blog
[%s ERROR] The value of "a" in userParams must be a string or an integer%w
stage with a nested parameter: code 2: The value of "a" in userParams must be a string or an integer
shop/1.0/index.php shop/1.1/index.php shop/1.1/new.php
-- activate
activate /shop@1.0: true
current -> 1.0
activate /shop (newest staged): true
current -> 1.1
[%s ERROR] No staged version of /shop to activate%w
activate /shop again: code 2: No staged version of /shop to activate
[%s ERROR] Unknown application /shop@9.9%w
activate /shop@9.9: code 2: Unknown application /shop@9.9
[%s ERROR] Unknown application /nothing%w
activate /nothing: code 2: Unknown application /nothing
activate /shop@1.1 with run-once scripts (it has none): true
-- products
/shop: Shop 1.0=2 1.1=1
/shop 1.0=2 1.1=1
[%s ERROR] /shop@1.0 names a version; this command takes a product id such as /shop%w
getProductById /shop@1.0: code 2: /shop@1.0 names a version; this command takes a product id such as /shop
-- rollback
rollback /shop: true
1.0=1 1.1=2, current -> 1.0
[%s ERROR] No earlier active version of /shop to roll back to%w
rollback /shop again: code 2: No earlier active version of /shop to roll back to
[%s ERROR] Unknown application /nothing%w
rollback /nothing: code 2: Unknown application /nothing
-- remove
remove /shop: true
array(0) {
}
bool(false)
[%s ERROR] Unknown application /shop%w
remove /shop again: code 2: Unknown application /shop
-- stop
ERROR: No such file or directory
[%s ERROR] Unable to connect to Deployment Daemon at %s/daemon.sock. No such file or directory%w
int(0)
bool(false)
int(0)
