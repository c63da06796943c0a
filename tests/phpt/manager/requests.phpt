--TEST--
YarlDeploymentManager: the bytes of each query request, one connection per call
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/fakedaemon/fakedaemon.inc';

foreach (['unix', 'tcp'] as $kind) {
    $daemon = fake_daemon_start([
        [['frame' => '{"status":true}']],
        [['frame' => '{}']],
        [['frame' => '{"status":false,"errorCode":2,"errorString":"No product /shop"}']],
    ], $kind);
    $manager = new YarlDeploymentManager($daemon['binding']);
    var_dump($manager->getStatus());
    var_dump($manager->getProducts());
    try {
        $manager->getProductById('/shop');
    } catch (YarlDeploymentException $e) {
        echo $e->getCode(), ': ', $e->getMessage(), "\n";
    }
    var_dump($manager->getApplicationById('/shop@1.0') instanceof YarlDeploymentApplication);
    var_dump(fake_daemon_requests($daemon)); // getApplicationById makes no connection
    fake_daemon_stop($daemon);
}
?>
--EXPECTF--
int(1)
array(0) {
}
[%s ERROR] No product /shop%w
2: No product /shop
bool(true)
array(3) {
  [0]=>
  string(22) "19:{"cmd":"getStatus"}"
  [1]=>
  string(24) "21:{"cmd":"getProducts"}"
  [2]=>
  string(47) "44:{"cmd":"getProductById","productId":"/shop"}"
}
int(1)
array(0) {
}
[%s ERROR] No product /shop%w
2: No product /shop
bool(true)
array(3) {
  [0]=>
  string(22) "19:{"cmd":"getStatus"}"
  [1]=>
  string(24) "21:{"cmd":"getProducts"}"
  [2]=>
  string(47) "44:{"cmd":"getProductById","productId":"/shop"}"
}
