--TEST--
Deployment daemon: the registry and its activations survive a restart, also after a crash
--FILE--
<?php
require __DIR__ . '/include/daemon.inc';

function show(YarlDeploymentManager $manager): void {
    foreach ($manager->getProducts() as $key => $product) {
        echo "  $key ", $product->getName(), ' ', daemon_versions($product), "\n";
    }
}

$daemon = daemon_start();
$manager = new YarlDeploymentManager($daemon['binding']);
foreach (['1.0', '1.1'] as $version) {
    $manager->stage(new YarlDeploymentPackage(daemon_package('Shop', $version)), ['baseUrl' => '/shop'], ['v' => $version]);
    $manager->activate("/shop@$version");
}
$manager->stage(new YarlDeploymentPackage(daemon_package('Blog', '3.0')), ['baseUrl' => '/blog'], []);
$before = serialize($manager->getProducts());
echo "before:\n";
show($manager);
echo 'stopped with ', daemon_stop($daemon), ', socket left: ', var_export(file_exists($daemon['socket']), true), "\n";

$daemon = daemon_start();
echo 'after a restart the products are ', serialize($manager->getProducts()) === $before ? 'the same' : 'different', "\n";
var_dump($manager->rollback('/shop'), $manager->remove('/blog'));
show($manager);

// A daemon that is killed leaves its socket file; the next one replaces it.
proc_terminate($daemon['process'], 9);
proc_close($daemon['process']);
daemon_running($daemon, true);
echo 'killed, socket left: ', var_export(file_exists($daemon['socket']), true), "\n";
$daemon = daemon_start();
echo "after the crash:\n";
show($manager);
echo "rollback: ";
try {
    $manager->rollback('/shop');
} catch (YarlDeploymentException $e) {
    echo $e->getMessage(), "\n";
}
?>
--EXPECTF--
before:
  /blog Blog 3.0=0
  /shop Shop 1.0=2 1.1=1
stopped with 0, socket left: false
after a restart the products are the same
bool(true)
bool(true)
  /shop Shop 1.0=1 1.1=2
killed, socket left: true
after the crash:
  /shop Shop 1.0=1 1.1=2
rollback: [%s ERROR] No earlier active version of /shop to roll back to%w
No earlier active version of /shop to roll back to
