--TEST--
YarlDeploymentManager: with the daemon stopped getStatus is 0 and the other queries raise its reason
--FILE--
<?php
$dir = sys_get_temp_dir() . '/yarl-stopped-' . getmypid();
$manager = new YarlDeploymentManager("unix://$dir/daemon.sock");
var_dump($manager->getStatus());
foreach (['getProducts' => [], 'getProductById' => ['/shop'], 'getNodes' => []] as $method => $args) {
    try {
        $manager->$method(...$args);
    } catch (YarlDeploymentException $e) {
        echo $method, ' ', $e->getCode(), ': ', str_replace($dir, 'DIR', $e->getMessage()), "\n";
    }
}
?>
--EXPECTF--
ERROR: No such file or directory
[%s ERROR] Unable to connect to Deployment Daemon at %s/daemon.sock. No such file or directory%w
int(0)
ERROR: No such file or directory
[%s ERROR] Unable to connect to Deployment Daemon at %s/daemon.sock. No such file or directory%w
[%s ERROR] Unable to connect to Deployment Daemon at %s/daemon.sock. No such file or directory%w
getProducts 3: Unable to connect to Deployment Daemon at DIR/daemon.sock. No such file or directory
ERROR: No such file or directory
[%s ERROR] Unable to connect to Deployment Daemon at %s/daemon.sock. No such file or directory%w
[%s ERROR] Unable to connect to Deployment Daemon at %s/daemon.sock. No such file or directory%w
getProductById 3: Unable to connect to Deployment Daemon at DIR/daemon.sock. No such file or directory
ERROR: No such file or directory
[%s ERROR] Unable to connect to Deployment Daemon at %s/daemon.sock. No such file or directory%w
[%s ERROR] Unable to connect to Deployment Daemon at %s/daemon.sock. No such file or directory%w
getNodes 3: Unable to connect to Deployment Daemon at DIR/daemon.sock. No such file or directory
