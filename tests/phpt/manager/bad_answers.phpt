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
    // A hostile daemon: frames that lie about their length, and answers that are neither
    // a product map nor an error envelope, or carry codes no constant names.
    ['getStatus', [], [['raw' => '-5:{"status":1}']]],
    ['getStatus', [], [['raw' => 'abc:{"status":1}']]],
    ['getStatus', [], [['raw' => '99999999999999999999:{"status":1}']]],
    ['getStatus', [], [['raw' => '2:{}xyz']]],
    ['getStatus', [], [['raw' => '100:{"status":1}']]],
    ['getStatus', [], [['frame' => '{"status":1}', 'split' => [1], 'pause' => 200]]],
    ['getProducts', [], [['raw' => '1073741824:{"status":0,"errorCode":3,"errorString":"xxxx'], ['hold' => true]]],
    ['getProducts', [], '{"status":1}'],
    ['getProducts', [], '{"status":0}'],
    ['getProducts', [], '{"status":1e999}'],
    ['getProducts', [], '{"status":false,"errorCode":3}'],
    ['getProducts', [], '{"status":0,"errorCode":99999999999999999999,"errorString":"huge code"}'],
    ['getProductById', ['/a'], '{"status":false,"errorCode":-3,"errorString":"negative code"}'],
    ['getProductById', ['/a'], '{"status":false,"errorCode":0,"errorString":"zero code"}'],
    ['getProductById', ['/a'], '{"status":false,"errorCode":"3","errorString":"code as text"}'],
    ['getStatus', [], '{"status":1e999}'],
];
foreach ($cases as [$method, $args, $answer]) {
    $daemon = fake_daemon_start([is_array($answer) ? $answer : [['frame' => $answer]]]);
    $manager = new YarlDeploymentManager($daemon['binding']);
    echo "$method ", is_array($answer) ? json_encode($answer) : $answer, " => ";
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
getStatus [{"raw":"-5:{\"status\":1}"}] => [%s ERROR] The length prefix of the answer is not a decimal number.%w
[%s ERROR] Bad response from Yarl Deployment server to a getStatus request. The length prefix of the answer is not a decimal number.%w
4: Bad response from Yarl Deployment server to a getStatus request. The length prefix of the answer is not a decimal number.
getStatus [{"raw":"abc:{\"status\":1}"}] => [%s ERROR] The length prefix of the answer is not a decimal number.%w
[%s ERROR] Bad response from Yarl Deployment server to a getStatus request. The length prefix of the answer is not a decimal number.%w
4: Bad response from Yarl Deployment server to a getStatus request. The length prefix of the answer is not a decimal number.
getStatus [{"raw":"99999999999999999999:{\"status\":1}"}] => [%s ERROR] The length prefix of the answer exceeds the limit of 2147483647 bytes.%w
[%s ERROR] Bad response from Yarl Deployment server to a getStatus request. The length prefix of the answer exceeds the limit of 2147483647 bytes.%w
4: Bad response from Yarl Deployment server to a getStatus request. The length prefix of the answer exceeds the limit of 2147483647 bytes.
getStatus [{"raw":"2:{}xyz"}] => [%s ERROR] The answer is longer than the 2 bytes its length prefix declares.%w
[%s ERROR] Bad response from Yarl Deployment server to a getStatus request. The answer is longer than the 2 bytes its length prefix declares.%w
4: Bad response from Yarl Deployment server to a getStatus request. The answer is longer than the 2 bytes its length prefix declares.
getStatus [{"raw":"100:{\"status\":1}"}] => [%s ERROR] Unable to read from server. Connection closed by peer%w
[%s ERROR] Error while reading message from server. Read -1  out of 88 bytes. Connection closed by peer%w
[%s ERROR] Bad response from Yarl Deployment server to a getStatus request. The answer is shorter than the 100 bytes its length prefix declares: Connection closed by peer.%w
4: Bad response from Yarl Deployment server to a getStatus request. The answer is shorter than the 100 bytes its length prefix declares: Connection closed by peer.
getStatus [{"frame":"{\"status\":1}","split":[1],"pause":200}] => int(1)
getProducts [{"raw":"1073741824:{\"status\":0,\"errorCode\":3,\"errorString\":\"xxxx"},{"hold":true}] => [%s ERROR] An answer of 1073741824 bytes does not fit into the %d bytes that the script's memory_limit leaves for it.%w
[%s ERROR] Bad response from Yarl Deployment server to a getProducts request. An answer of 1073741824 bytes does not fit into the %d bytes that the script's memory_limit leaves for it.%w
1: Bad response from Yarl Deployment server to a getProducts request. An answer of 1073741824 bytes does not fit into the %d bytes that the script's memory_limit leaves for it.
getProducts {"status":1} => [%s ERROR] Bad response from Yarl Deployment server to a getProducts request: the answer is neither a product map nor an error envelope.%w
7: Bad response from Yarl Deployment server to a getProducts request: the answer is neither a product map nor an error envelope.
getProducts {"status":0} => [%s ERROR] Bad response from Yarl Deployment server to a getProducts request: the answer is neither a product map nor an error envelope.%w
7: Bad response from Yarl Deployment server to a getProducts request: the answer is neither a product map nor an error envelope.
getProducts {"status":1e999} => [%s ERROR] Bad response from Yarl Deployment server to a getProducts request: the answer is neither a product map nor an error envelope.%w
7: Bad response from Yarl Deployment server to a getProducts request: the answer is neither a product map nor an error envelope.
getProducts {"status":false,"errorCode":3} => [%s ERROR] Bad response from Yarl Deployment server to a getProducts request: the answer is neither a product map nor an error envelope.%w
7: Bad response from Yarl Deployment server to a getProducts request: the answer is neither a product map nor an error envelope.
getProducts {"status":0,"errorCode":99999999999999999999,"errorString":"huge code"} => [%s ERROR] huge code%w
1: huge code
getProductById {"status":false,"errorCode":-3,"errorString":"negative code"} => [%s ERROR] negative code%w
1: negative code
getProductById {"status":false,"errorCode":0,"errorString":"zero code"} => [%s ERROR] zero code%w
1: zero code
getProductById {"status":false,"errorCode":"3","errorString":"code as text"} => [%s ERROR] code as text%w
1: code as text
getStatus {"status":1e999} => [%s ERROR] Missing "errorCode" field in response%w
int(0)
