--TEST--
YarlDeploymentManager: json_decode reads an answer once at the most, an error envelope told first included
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/fakedaemon/fakedaemon.inc';
require getenv('YARL_SOURCE_DIR') . '/tests/phpt/include/child.inc';

$version = '{"baseUrl":"/a","name":"A","status":1,"version":"1.0","lastUpdated":5,"userParams":"","ydParams":""}';
$product = '{"baseUrl":"/a","name":"A","versions":{"1.0":' . $version . '}}';
// Method, arguments and the daemon's answer.
$cases = [
    // Error envelopes: the daemon's form, with blanks, with the status last, and incomplete.
    ['getProducts', [], '{"status":0,"errorCode":6,"errorString":"busy"}'],
    ['getProducts', [], " {\n \"status\" : false, \"errorCode\" : 3, \"errorString\" : \"down\" }"],
    ['getProducts', [], '{"errorCode":3,"errorString":"status last","status":0}'],
    ['getProducts', [], '{"status":0}'],
    // Products: the daemon's form goes to the module's own reader, others to json_decode.
    ['getProducts', [], '{"/a":' . $product . '}'],
    ['getProducts', [], '{"/a":{"baseUrl":"/a","versions":[]}}'],
    ['getProducts', [], '{"status":' . $product . '}'],
    // Every other command's answer is an envelope.
    ['getProductById', ['/a'], '{"status":0,"errorCode":4,"errorString":"unknown"}'],
    ['getProductById', ['/a'], '{"status":1,"data":' . $product . '}'],
    ['getStatus', [], '{"status":1}'],
    ['getStatus', [], '{"status":0,"errorCode":3,"errorString":"down"}'],
    ['activate', ['/a@1.0'], '{"status":0,"errorCode":4,"errorString":"unknown"}'],
    ['getNodes', [], '{"status":0,"errorCode":3,"errorString":"no fleet"}'],
];

// The child calls each method with a counter of json_decode calls loaded beside the module.
$daemon = fake_daemon_start(array_map(fn($case) => [['frame' => $case[2]]], $cases));
$methods = var_export(array_map(fn($case) => [$case[0], $case[1]], $cases), true);
$output = run_php_child('
    function outcome(mixed $result): string {
        if (is_array($result))
            return "products " . json_encode(array_keys($result), JSON_UNESCAPED_SLASHES);
        return is_object($result) ? get_class($result) . " " . $result->getBaseUrl() : var_export($result, true);
    }
    $manager = new YarlDeploymentManager(' . var_export($daemon['binding'], true) . ');
    foreach (' . $methods . ' as $i => [$method, $args]) {
        $before = yarl_test_json_decode_calls();
        try {
            $outcome = outcome($manager->$method(...$args));
        } catch (YarlDeploymentException $e) {
            $outcome = $e->getCode() . ": " . $e->getMessage();
        }
        echo "== $i ", yarl_test_json_decode_calls() - $before, " $outcome\n";
    }', ['extension' => getenv('YARL_BUILD_DIR') . '/tests/yarl_test_json_decode_counter.so']);
fake_daemon_stop($daemon);

preg_match_all('/^== (\d+) (\d+) (.*)$/m', $output, $lines, PREG_SET_ORDER);
foreach ($lines as [, $i, $calls, $outcome])
    echo $cases[$i][0], ' ', strtr($cases[$i][2], ["\n" => '\n']), "\n  json_decode calls: $calls; $outcome\n";
if (count($lines) !== count($cases))
    echo "The child ended early:\n$output";
?>
--EXPECT--
getProducts {"status":0,"errorCode":6,"errorString":"busy"}
  json_decode calls: 1; 6: busy
getProducts  {\n "status" : false, "errorCode" : 3, "errorString" : "down" }
  json_decode calls: 1; 3: down
getProducts {"errorCode":3,"errorString":"status last","status":0}
  json_decode calls: 1; 3: status last
getProducts {"status":0}
  json_decode calls: 1; 7: Bad response from Yarl Deployment server to a getProducts request: the answer is neither a product map nor an error envelope.
getProducts {"/a":{"baseUrl":"/a","name":"A","versions":{"1.0":{"baseUrl":"/a","name":"A","status":1,"version":"1.0","lastUpdated":5,"userParams":"","ydParams":""}}}}
  json_decode calls: 0; products ["/a"]
getProducts {"/a":{"baseUrl":"/a","versions":[]}}
  json_decode calls: 1; products [""]
getProducts {"status":{"baseUrl":"/a","name":"A","versions":{"1.0":{"baseUrl":"/a","name":"A","status":1,"version":"1.0","lastUpdated":5,"userParams":"","ydParams":""}}}}
  json_decode calls: 1; products ["/a"]
getProductById {"status":0,"errorCode":4,"errorString":"unknown"}
  json_decode calls: 1; 4: unknown
getProductById {"status":1,"data":{"baseUrl":"/a","name":"A","versions":{"1.0":{"baseUrl":"/a","name":"A","status":1,"version":"1.0","lastUpdated":5,"userParams":"","ydParams":""}}}}
  json_decode calls: 1; YarlDeploymentProduct /a
getStatus {"status":1}
  json_decode calls: 0; 1
getStatus {"status":0,"errorCode":3,"errorString":"down"}
  json_decode calls: 1; 0
activate {"status":0,"errorCode":4,"errorString":"unknown"}
  json_decode calls: 1; 4: unknown
getNodes {"status":0,"errorCode":3,"errorString":"no fleet"}
  json_decode calls: 1; 3: no fleet
