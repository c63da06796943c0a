--TEST--
YarlDeploymentManager: answers that cannot be used raise clear errors, never a false success
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/fakedaemon/fakedaemon.inc';

$cases = [
    ['getStatus', [], 'not json'],
    ['getStatus', [], '{"status":false,"errorCode":3,"errorString":"down"}'],
    ['getStatus', [], '{"status":false,"errorCode":3}'],
    ['getProductById', ['/a'], 'not json'],
    ['getProductById', ['/a'], '{"status":true}'],
    ['getProductById', ['/a'], '{"status":true,"data":5}'],
    ['getProductById', ['/a'], '{"status":false,"errorCode":8,"errorString":"%s"}'],
    ['getProducts', [], '"a string"'],
    ['getProducts', [], '[]'],
    ['getProducts', [], ''],
    ['getProducts', [], '{"status":0,"errorCode":6,"errorString":"The daemon was too busy to start the command in time; try again"}'],
    ['getProducts', [], '{"status":false,"errorCode":3,"errorString":"The registry is unable to begin reading."}'],
];
foreach ($cases as [$method, $args, $frame]) {
    $daemon = fake_daemon_start([[['frame' => $frame]]]);
    $manager = new YarlDeploymentManager($daemon['binding']);
    echo "$method $frame => ";
    try {
        var_dump($manager->$method(...$args));
    } catch (YarlDeploymentException $e) {
        echo $e->getCode(), ': ', $e->getMessage(), "\n";
    }
    fake_daemon_stop($daemon);
}
?>
--EXPECTF--
getStatus not json => [%s ERROR] Response was not in json format%w
int(0)
getStatus {"status":false,"errorCode":3,"errorString":"down"} => int(0)
getStatus {"status":false,"errorCode":3} => [%s ERROR] Missing "errorString" field in response%w
int(0)
getProductById not json => [%s ERROR] Response was not in json format%w
[%s ERROR] Bad response from Yarl Deployment server to a getProductById request: the answer is not a JSON envelope.%w
3: Bad response from Yarl Deployment server to a getProductById request: the answer is not a JSON envelope.
getProductById {"status":true} => [%s ERROR] Bad response from Yarl Deployment server to a getProductById request: the answer carries no product object.%w
3: Bad response from Yarl Deployment server to a getProductById request: the answer carries no product object.
getProductById {"status":true,"data":5} => [%s ERROR] Bad response from Yarl Deployment server to a getProductById request: the answer carries no product object.%w
3: Bad response from Yarl Deployment server to a getProductById request: the answer carries no product object.
getProductById {"status":false,"errorCode":8,"errorString":"%s"} => [%s ERROR] %s%w
8: %s
getProducts "a string" => [%s ERROR] Bad response from Yarl Deployment server to a getProducts request: the products are not a JSON object.%w
3: Bad response from Yarl Deployment server to a getProducts request: the products are not a JSON object.
getProducts [] => array(0) {
}
getProducts  => [%s WARNING] Response from YD server was empty.%w
[%s ERROR] Bad response from Yarl Deployment server to a getProducts request. .%w
3: Bad response from Yarl Deployment server to a getProducts request. .
getProducts {"status":0,"errorCode":6,"errorString":"The daemon was too busy to start the command in time; try again"} => [%s ERROR] The daemon was too busy to start the command in time; try again%w
6: The daemon was too busy to start the command in time; try again
getProducts {"status":false,"errorCode":3,"errorString":"The registry is unable to begin reading."} => [%s ERROR] The registry is unable to begin reading.%w
3: The registry is unable to begin reading.
