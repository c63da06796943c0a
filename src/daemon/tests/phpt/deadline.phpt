--TEST--
Deployment daemon: a stage that cannot finish within the command time limit answers YD_ERROR_TIMEOUT, leaves nothing behind and succeeds when retried with time enough
--FILE--
<?php
require __DIR__ . '/include/daemon.inc';

$dir = daemon_dir();
// 16 MB of data take far longer than a millisecond to unpack.
$package = new YarlDeploymentPackage(daemon_package('Shop', '1.0', ['data/zeros.bin' => str_repeat("\0", 16 << 20)]));

function entries(string $dir): string {
    return is_dir($dir) ? json_encode(array_values(array_diff(scandir($dir), ['.', '..']))) : 'none';
}

// The registry is read only by the daemon with time enough: a millisecond is too short
// for any command.
foreach (['0.001', '30'] as $seconds) {
    $daemon = daemon_start(['--binding', "unix://$dir/daemon.sock", '--data-dir', "$dir/data",
                            '--command-time-limit', $seconds]);
    $manager = new YarlDeploymentManager($daemon['binding']);
    if ($seconds !== '0.001') {
        echo '  products before: [', implode(' ', array_keys($manager->getProducts())), "]\n";
    }
    try {
        $version = $manager->stage($package, ['baseUrl' => '/shop'], []);
        echo "$seconds s: staged ", $version->getVersion(), "\n";
        echo '  products after: [', implode(' ', array_keys($manager->getProducts())), "]\n";
    } catch (YarlDeploymentException $e) {
        echo "$seconds s: error ", $e->getCode(), "\n";
    }
    echo '  install directory: ', entries("$dir/data/apps"), "\n";
    echo '  stopped with ', daemon_stop($daemon), "\n";
}
?>
--EXPECTF--
[%s ERROR] %s in time%s
0.001 s: error 5
  install directory: []
  stopped with 0
  products before: []
30 s: staged 1.0
  products after: [/shop]
  install directory: ["shop"]
  stopped with 0
