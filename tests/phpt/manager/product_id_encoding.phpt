--TEST--
YarlDeploymentManager: a product id travels as a JSON string that decodes back to the same id
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/fakedaemon/fakedaemon.inc';

$ids = ['/shop', 'a","cmd":"remove', "back\\slash", "Büro 😀", "tab\there"];
$daemon = fake_daemon_start([[['frame' => '{"status":false,"errorCode":2,"errorString":"x"}']]]);
$manager = new YarlDeploymentManager($daemon['binding']);
foreach ($ids as $id) {
    try {
        $manager->getProductById($id);
    } catch (YarlDeploymentException $e) {
    }
}
foreach (fake_daemon_requests($daemon) as $i => $frame) {
    [$length, $payload] = explode(':', $frame, 2);
    $request = json_decode($payload, true);
    var_dump(strlen($payload) == $length && $request === ['cmd' => 'getProductById', 'productId' => $ids[$i]]);
    if (!preg_match('/^[\x20-\x7e]*$/', $payload)) echo "not ASCII: $payload\n";
}
fake_daemon_stop($daemon);
?>
--EXPECTF--
%A
bool(true)
bool(true)
bool(true)
bool(true)
bool(true)
