--TEST--
YarlDeploymentManager::getProducts: an answer of the daemon's shape is read without PHP arrays in between (peak memory near what the result keeps)
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/fakedaemon/fakedaemon.inc';

// The daemon's answer for 40 products of 3 versions each.
$products = [];
for ($p = 1; $p <= 40; $p++) {
    $base = sprintf('/app-%02d', $p);
    foreach (['1.2' => 0, '1.1' => 1, '1.0' => 2] as $version => $status) {
        $products[$base]['baseUrl'] = $base;
        $products[$base]['name'] = "Application $p";
        $products[$base]['versions'][$version] = ['baseUrl' => $base, 'name' => "Application $p",
            'status' => $status, 'version' => $version, 'lastUpdated' => 1767225600 - $status * 86400,
            'userParams' => 'admin_email;#*admin@example.com;#*shop_title;#*Shop;#*',
            'ydParams' => "baseUrl;#*$base;#*"];
    }
}
$answer = json_encode($products);
// The same answer with a text the module leaves to json_decode (a "-" in a list, which its
// own parser would read as 0 if it were a number): the same result, the general way.
$general = preg_replace('/"ydParams":/', '"x":["-"],"ydParams":', $answer, 1);

$daemon = fake_daemon_start([[['frame' => $answer]], [['frame' => $general]]]);
$manager = new YarlDeploymentManager($daemon['binding']);
$results = [];
foreach (['read' => 'own parser', 'decoded' => 'json_decode'] as $way => $label) {
    $base = memory_get_usage();
    memory_reset_peak_usage();
    $result = $manager->getProducts();
    $kept = memory_get_usage() - $base;
    $peak = memory_get_peak_usage() - $base;
    printf("%s: %d products, peak %s 1.5 × kept\n", $label, count($result), $peak < 1.5 * $kept ? 'below' : 'above');
    $results[] = serialize($result);
    unset($result);
}
var_dump($results[0] === $results[1]);
fake_daemon_stop($daemon);
?>
--EXPECT--
own parser: 40 products, peak below 1.5 × kept
json_decode: 40 products, peak above 1.5 × kept
bool(true)
