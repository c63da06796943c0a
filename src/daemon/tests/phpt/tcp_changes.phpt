--TEST--
Deployment daemon: over TCP clients may only read unless --allow-tcp-changes is given, which is logged as a warning
--FILE--
<?php
require __DIR__ . '/include/daemon.inc';

function attempt(string $what, callable $call): void {
    try {
        $result = $call();
        echo "  $what: ", is_object($result) ? get_class($result) . ' ' . $result->getId() : var_export($result, true), "\n";
    } catch (YarlDeploymentException $e) {
        echo "  $what: code ", $e->getCode(), ': ', $e->getMessage(), "\n";
    }
}

function commands(array $daemon, string $package): void {
    $manager = new YarlDeploymentManager($daemon['binding']);
    attempt('getStatus', fn() => $manager->getStatus());
    attempt('getProducts', fn() => count($manager->getProducts()));
    attempt('stage', fn() => $manager->stage(new YarlDeploymentPackage($package), ['baseUrl' => '/shop'], []));
    attempt('activate', fn() => $manager->activate('/shop@1.0'));
    attempt('getProductById', fn() => $manager->getProductById('/shop'));
    attempt('rollback', fn() => $manager->rollback('/shop'));
    attempt('remove', fn() => $manager->remove('/shop'));
}

$dir = daemon_dir();
$package = daemon_package('Shop', '1.0');
foreach ([[], ['--allow-tcp-changes']] as $options) {
    echo implode(' ', $options) ?: 'by default', ":\n";
    $daemon = daemon_start(array_merge(['--binding', 'tcp://127.0.0.1:0', '--data-dir', "$dir/data"], $options));
    commands($daemon, $package);
    daemon_stop($daemon);
    $warnings = preg_grep('/WARNING.*--allow-tcp-changes: every process/', file("$dir/data/deployment_daemon.log"));
    echo '  warnings at start-up: ', count($warnings), "\n";
    unlink("$dir/data/deployment_daemon.log");
}

echo "on a unix socket:\n";
$result = daemon_launch(['--binding', "unix://$dir/d.sock", '--data-dir', "$dir/data", '--allow-tcp-changes']);
echo '  ', $result['status'], ': ', strtok($result['errors'], "\n"), "\n";
?>
--EXPECTF--
by default:
  getStatus: 1
  getProducts: 0
[%s ERROR] Permission denied: changes over TCP are refused, since the daemon cannot tell who sends them; use its unix socket, or start it with --allow-tcp-changes%w
  stage: code 3: Permission denied: changes over TCP are refused, since the daemon cannot tell who sends them; use its unix socket, or start it with --allow-tcp-changes
[%s ERROR] Permission denied: changes over TCP are refused, since the daemon cannot tell who sends them; use its unix socket, or start it with --allow-tcp-changes%w
  activate: code 3: Permission denied: changes over TCP are refused, since the daemon cannot tell who sends them; use its unix socket, or start it with --allow-tcp-changes
[%s ERROR] Unknown application /shop%w
  getProductById: code 2: Unknown application /shop
[%s ERROR] Permission denied: changes over TCP are refused, since the daemon cannot tell who sends them; use its unix socket, or start it with --allow-tcp-changes%w
  rollback: code 3: Permission denied: changes over TCP are refused, since the daemon cannot tell who sends them; use its unix socket, or start it with --allow-tcp-changes
[%s ERROR] Permission denied: changes over TCP are refused, since the daemon cannot tell who sends them; use its unix socket, or start it with --allow-tcp-changes%w
  remove: code 3: Permission denied: changes over TCP are refused, since the daemon cannot tell who sends them; use its unix socket, or start it with --allow-tcp-changes
  warnings at start-up: 0
--allow-tcp-changes:
  getStatus: 1
  getProducts: 0
  stage: YarlDeploymentApplication /shop@1.0
  activate: true
  getProductById: YarlDeploymentProduct /shop
[%s ERROR] No earlier active version of /shop to roll back to%w
  rollback: code 2: No earlier active version of /shop to roll back to
  remove: true
  warnings at start-up: 1
on a unix socket:
  2: yarl-deployment-daemon: --allow-tcp-changes applies to a TCP binding only
