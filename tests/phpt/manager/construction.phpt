--TEST--
YarlDeploymentManager: bindings, the default binding, and objects without native state
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/fakedaemon/fakedaemon.inc';
require getenv('YARL_SOURCE_DIR') . '/tests/phpt/include/child.inc';

// The default binding's relative socket path lies in the shared temporary directory.
$daemon = fake_daemon_start([[['frame' => '{"status":true}']]]);
symlink($daemon['path'], $link = dirname($daemon['path']) . '/yarl_deployment.sock');
echo run_php_child('$a = new YarlDeploymentManager(); $b = new YarlDeploymentManager("");
    echo $a->getStatus(), $b->getStatus(), "\n";', ['yarl.temp_dir' => dirname($daemon['path'])]);
var_dump(count(fake_daemon_requests($daemon)));
unlink($link);
fake_daemon_stop($daemon);

// Valid UTF-8 in the binding reaches the message unchanged; other bytes read as Latin-1.
foreach (['http://localhost:80', "foo://\u{fc}\u{20ac}", "foo://\xfc"] as $binding) {
    try {
        new YarlDeploymentManager($binding);
    } catch (YarlDeploymentException $e) {
        echo $e->getCode(), ': ', $e->getMessage(), "\n";
    }
}

// A failed constructor leaves no native state behind.
$manager = (new ReflectionClass('YarlDeploymentManager'))->newInstanceWithoutConstructor();
try {
    $manager->__construct('ftp://x');
} catch (YarlDeploymentException $e) {
}
var_dump(property_exists($manager, '_objectData'));
try {
    $manager->__construct('unix:///a', 'two');
} catch (ArgumentCountError $e) {
    echo get_class($e), ': ', $e->getMessage(), "\n";
}
try {
    $manager->getProducts();
} catch (YarlDeploymentException $e) {
    echo $e->getCode(), ': ', $e->getMessage(), "\n";
}

// A script that replaces the native state gets the engine's resource error.
$manager = new YarlDeploymentManager('unix:///nonexistent/x.sock');
var_dump(get_resource_type($manager->_objectData));
$manager->_objectData = 5;
try {
    $manager->getStatus();
} catch (TypeError $e) {
    echo get_class($e), ': ', $e->getMessage(), "\n";
}
try {
    YarlDeploymentManager('unix:///a');
} catch (Error $e) {
    echo get_class($e), ': ', $e->getMessage(), "\n";
}
?>
--EXPECTF--
11
int(2)
[%s ERROR] Unsupported binding for YD connection - http://localhost:80%w
2: Unsupported binding for YD connection - http://localhost:80
[%s ERROR] Unsupported binding for YD connection - foo://%s
2: Unsupported binding for YD connection - foo://ü€
[%s ERROR] Unsupported binding for YD connection - foo://%s
2: Unsupported binding for YD connection - foo://ü
[%s ERROR] Unsupported binding for YD connection - ftp://x%w
bool(false)
ArgumentCountError: YarlDeploymentManager::__construct() expects at most 1 argument, 2 given
[%s ERROR] Unable to find _objectData resource!%w
1: Unable to find _objectData resource!
string(24) "Internal YD Manager Data"
TypeError: YarlDeploymentManager::getStatus(): supplied argument is not a valid Internal YD Manager Data resource
Error: YarlDeploymentManager() must be called on an object: use new YarlDeploymentManager(...)
