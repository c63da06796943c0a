--TEST--
YarlDeploymentManager: an application id or package path with a NUL byte is refused with a ValueError, nothing reaches the daemon
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/fakedaemon/fakedaemon.inc';

class NulPackage
{
    public function getPath() { return "ok.zip\0.evil"; }
}

$daemon = fake_daemon_start([[['frame' => '{"status":true}']]]);
$manager = new YarlDeploymentManager($daemon['binding']);
$calls = [
    ['getProductById', ["/a\0/../b"]],
    ['activate', ["/nultest\0/../../etc", true]],
    ['rollback', ["/a\0"]],
    ['remove', ["/nulphp\0/../../something-else"]],
    ['stage', [new NulPackage, ['baseUrl' => '/a'], []]],
];
foreach ($calls as [$method, $args]) {
    try {
        var_dump($manager->$method(...$args));
    } catch (Throwable $e) {
        echo get_class($e), ': ', $e->getMessage(), "\n";
    }
}
echo "requests sent: ", count(array_filter(fake_daemon_requests($daemon), 'strlen')), "\n";
var_dump($manager->remove('/fine'));
var_dump(fake_daemon_requests($daemon)[count(fake_daemon_requests($daemon)) - 1]);
fake_daemon_stop($daemon);
?>
--EXPECT--
ValueError: YarlDeploymentManager::getProductById(): Argument #1 ($productId) must not contain any null bytes
ValueError: YarlDeploymentManager::activate(): Argument #1 ($productId) must not contain any null bytes
ValueError: YarlDeploymentManager::rollback(): Argument #1 ($productId) must not contain any null bytes
ValueError: YarlDeploymentManager::remove(): Argument #1 ($productId) must not contain any null bytes
ValueError: YarlDeploymentManager::stage(): Argument #1 ($package) must not contain any null bytes
requests sent: 0
bool(true)
string(39) "36:{"cmd":"remove","productId":"/fine"}"
