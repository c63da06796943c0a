--TEST--
YarlDeploymentManager::getNodes: the fleet's nodes and the state of each version on them
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/fakedaemon/fakedaemon.inc';

// Two nodes as a fleet answers: one live with a failed version whose reason holds quotes,
// markup and non-ASCII text, one away without versions; members the module does not know
// are left out. Then a daemon on its own (one node), and a fleet without nodes yet.
$fleet = [
    ['name' => 'web1', 'secondsSinceHeartbeat' => 3, 'live' => true, 'zone' => 'a', 'versions' => [
        '/shop@1.0' => ['state' => 'inactive', 'reason' => ''],
        '/shop@1.1' => ['state' => 'active', 'reason' => '', 'since' => 5],
        '/shop@1.2' => ['state' => 'failed', 'reason' => "hash mismatch: \"<b>größer</b>\"\nnothing activated"],
        '/blog@2' => ['state' => 'fetching', 'reason' => ''],
        '/wiki@3' => ['state' => 'staged', 'reason' => ''],
    ]],
    ['name' => 'web2', 'secondsSinceHeartbeat' => 86400, 'live' => false, 'versions' => new stdClass()],
];
$single = [['name' => 'host', 'secondsSinceHeartbeat' => 0, 'live' => true, 'versions' => [
    '/shop@1.0' => ['state' => 'active', 'reason' => '']]]];
$daemon = fake_daemon_start([
    [['frame' => json_encode(['status' => 1, 'data' => $fleet])]],
    [['frame' => json_encode(['status' => true, 'data' => $single])]],
    [['frame' => '{"status":1,"data":[]}']],
    [['frame' => '{"status":1,"data":{}}']],
    [['frame' => '{"status":1,"data":[{"name":"web3","secondsSinceHeartbeat":1,"live":true,"versions":[]}]}']],
]);
$manager = new YarlDeploymentManager($daemon['binding']);

$nodes = $manager->getNodes();
var_dump($nodes);
$expected = $fleet;
unset($expected[0]['zone'], $expected[0]['versions']['/shop@1.1']['since']);
$expected[1]['versions'] = [];
var_dump($nodes === $expected); // the same keys, in the same order, with the same types

var_dump($manager->getNodes() === $single);
var_dump($manager->getNodes(), $manager->getNodes(), $manager->getNodes()[0]['versions']);
var_dump(fake_daemon_requests($daemon)[0]);
fake_daemon_stop($daemon);
?>
--EXPECT--
array(2) {
  [0]=>
  array(4) {
    ["name"]=>
    string(4) "web1"
    ["secondsSinceHeartbeat"]=>
    int(3)
    ["live"]=>
    bool(true)
    ["versions"]=>
    array(5) {
      ["/shop@1.0"]=>
      array(2) {
        ["state"]=>
        string(8) "inactive"
        ["reason"]=>
        string(0) ""
      }
      ["/shop@1.1"]=>
      array(2) {
        ["state"]=>
        string(6) "active"
        ["reason"]=>
        string(0) ""
      }
      ["/shop@1.2"]=>
      array(2) {
        ["state"]=>
        string(6) "failed"
        ["reason"]=>
        string(50) "hash mismatch: "<b>größer</b>"
nothing activated"
      }
      ["/blog@2"]=>
      array(2) {
        ["state"]=>
        string(8) "fetching"
        ["reason"]=>
        string(0) ""
      }
      ["/wiki@3"]=>
      array(2) {
        ["state"]=>
        string(6) "staged"
        ["reason"]=>
        string(0) ""
      }
    }
  }
  [1]=>
  array(4) {
    ["name"]=>
    string(4) "web2"
    ["secondsSinceHeartbeat"]=>
    int(86400)
    ["live"]=>
    bool(false)
    ["versions"]=>
    array(0) {
    }
  }
}
bool(true)
bool(true)
array(0) {
}
array(0) {
}
array(0) {
}
string(21) "18:{"cmd":"getNodes"}"
