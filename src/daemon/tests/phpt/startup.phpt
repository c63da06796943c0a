--TEST--
Deployment daemon: bindings in the module's notation, the shared temporary directory, and refusals at start-up
--FILE--
<?php
require __DIR__ . '/include/daemon.inc';
require getenv('YARL_SOURCE_DIR') . '/tests/phpt/include/child.inc';

function refused(array $arguments): void {
    $result = daemon_launch($arguments);
    echo 'status ', $result['status'], ': ', str_replace(daemon_dir(), 'DIR', strtok($result['errors'], "\n")), "\n";
}

$dir = daemon_dir();
echo "-- a relative socket path lies in yarl.temp_dir, for the daemon and the module alike\n";
file_put_contents("$dir/php.ini", "[PHP]\nyarl.temp_dir = \"$dir\"\n");
$daemon = daemon_start(['--config', "$dir/php.ini", '--data-dir', "$dir/shared"]);
echo str_replace($dir, 'DIR', $daemon['binding']), "\n";
echo run_php_child('echo (new YarlDeploymentManager())->getStatus(), "\n";', ['yarl.temp_dir' => $dir]);

echo "-- one daemon per socket and per data directory\n";
refused(['--config', "$dir/php.ini", '--data-dir', "$dir/other"]);
refused(['--binding', "unix://$dir/other.sock", '--data-dir', "$dir/shared"]);
daemon_stop($daemon);

echo "-- TCP on a free port of the loopback address\n";
$tcp = daemon_start(['--binding', 'tcp://127.0.0.1:0', '--data-dir', "$dir/tcp"]);
echo preg_replace('/\d+$/', 'PORT', $tcp['binding']), "\n";
$manager = new YarlDeploymentManager($tcp['binding']);
var_dump($manager->getStatus(), $manager->getProducts());
daemon_stop($tcp);

echo "-- TCP on the IPv6 loopback address\n";
$tcp6 = daemon_start(['--binding', 'tcp://[::1]:0', '--data-dir', "$dir/tcp6"]);
echo preg_replace('/\d+$/', 'PORT', $tcp6['binding']), "\n";
var_dump((new YarlDeploymentManager($tcp6['binding']))->getStatus());
daemon_stop($tcp6);

echo "-- refusals\n";
refused(['--binding', 'unix://relative.sock', '--data-dir', "$dir/d"]);
refused(['--binding', 'http://127.0.0.1:80', '--data-dir', "$dir/d"]);
file_put_contents("$dir/file", 'not a socket');
refused(['--binding', "unix://$dir/file", '--data-dir', "$dir/d"]);
refused(['--binding', 'unix:///' . str_repeat('x', 120), '--data-dir', "$dir/d"]);
refused(['--verbosity', 'loud', '--binding', 'unix:///x.sock']);
var_dump(file_get_contents("$dir/file"));
?>
--EXPECTF--
-- a relative socket path lies in yarl.temp_dir, for the daemon and the module alike
unix://DIR/yarl_deployment.sock
1
-- one daemon per socket and per data directory
status 1: yarl-deployment-daemon: Another daemon listens on DIR/yarl_deployment.sock
status 1: yarl-deployment-daemon: Another daemon uses the data directory DIR/shared
-- TCP on a free port of the loopback address
tcp://127.0.0.1:PORT
int(1)
array(0) {
}
-- TCP on the IPv6 loopback address
tcp://[::1]:PORT
int(1)
-- refusals
status 2: yarl-deployment-daemon: A relative socket path needs yarl.temp_dir (--config or --temp-dir) - unix://relative.sock
status 2: yarl-deployment-daemon: Unsupported binding for YD connection - http://127.0.0.1:80
status 1: yarl-deployment-daemon: DIR/file exists and is no socket
status 1: yarl-deployment-daemon: The socket path /%s is longer than 107 bytes
status 2: yarl-deployment-daemon: The verbosity must be a number from 0 to 5
string(12) "not a socket"
