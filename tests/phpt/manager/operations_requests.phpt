--TEST--
YarlDeploymentManager: the requests of stage, activate, rollback and remove, and their results
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/fakedaemon/fakedaemon.inc';

class FakePackage { function getPath() { return '/pkgs/shop-1.2.zip'; } }

$version = ['baseUrl' => '/shop', 'name' => 'Shop', 'version' => '1.2', 'status' => 0,
            'lastUpdated' => 1234, 'userParams' => 'a;#*1;#*', 'ydParams' => ''];
$daemon = fake_daemon_start([
    [['frame' => json_encode(['status' => true, 'data' => $version])]],
    [['frame' => json_encode(['status' => true, 'data' => $version])]],
    [['frame' => json_encode(['status' => true, 'data' => $version])]],
    [['frame' => '{"status":true}']],
]);
$manager = new YarlDeploymentManager($daemon['binding']);

$app = $manager->stage(new FakePackage, ['baseUrl' => '/shop', 'n' => 1], ['admin' => 'él']);
echo get_class($app), ' ', $app->getId(), ' ', $app->getVersion(), ' ', $app->getStatus(), ' ',
     $app->getLastUpdatedTime(), "\n";
$manager->stage(new FakePackage, [], []);
$manager->stage(new FakePackage, [], [], 'a fourth argument changes nothing');
var_dump($manager->activate('/shop@1.2'), $manager->activate('/shop@1.2', true),
         $manager->rollback('/shop'), $manager->remove('/shop'));
foreach (fake_daemon_requests($daemon) as $request) echo $request, "\n";
fake_daemon_stop($daemon);
?>
--EXPECT--
YarlDeploymentApplication /shop@1.2 1.2 0 1234
bool(true)
bool(true)
bool(true)
bool(true)
125:{"cmd":"stage","packagePath":"\/pkgs\/shop-1.2.zip","yarlParams":{"baseUrl":"\/shop","n":1},"userParams":{"admin":"\u00e9l"}}
84:{"cmd":"stage","packagePath":"\/pkgs\/shop-1.2.zip","yarlParams":{},"userParams":{}}
84:{"cmd":"stage","packagePath":"\/pkgs\/shop-1.2.zip","yarlParams":{},"userParams":{}}
65:{"cmd":"activate","productId":"/shop@1.2","execRunOnceScripts":0}
65:{"cmd":"activate","productId":"/shop@1.2","execRunOnceScripts":1}
38:{"cmd":"rollback","productId":"/shop"}
36:{"cmd":"remove","productId":"/shop"}
