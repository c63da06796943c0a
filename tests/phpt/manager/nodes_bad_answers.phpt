--TEST--
YarlDeploymentManager::getNodes: answers of another shape are schema failures naming what does not fit; error envelopes raise their own code
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/fakedaemon/fakedaemon.inc';

// A node of the right shape with the changes given; null removes a member.
function node(array $changes = []): array {
    $node = array_merge(['name' => 'web1', 'secondsSinceHeartbeat' => 2, 'live' => true,
                         'versions' => ['/shop@1.0' => ['state' => 'active', 'reason' => '']]], $changes);
    return array_filter($node, fn($value) => $value !== null);
}
function version(array $changes): array {
    return node(['versions' => ['/shop@1.0' => $changes]]);
}
function nodes(array ...$nodes): string {
    return json_encode(['status' => 1, 'data' => $nodes]);
}

$cases = [
    'no data' => '{"status":1}',
    'data not a list' => '{"status":1,"data":5}',
    'data an object of nodes' => json_encode(['status' => 1, 'data' => ['web1' => node()]]),
    'node not an object' => '{"status":1,"data":["web1"]}',
    'node a list' => '{"status":1,"data":[["web1",2,true,{}]]}',
    'name missing' => nodes(node(['name' => null])),
    'name a number' => nodes(node(['name' => 7])),
    'seconds missing' => nodes(node(['secondsSinceHeartbeat' => null])),
    'seconds a string' => nodes(node(['secondsSinceHeartbeat' => '3'])),
    'seconds negative' => nodes(node(['secondsSinceHeartbeat' => -1])),
    'seconds a fraction' => nodes(node(['secondsSinceHeartbeat' => 2.5])),
    'seconds beyond 64 bits' => '{"status":1,"data":[{"name":"web1","secondsSinceHeartbeat":99999999999999999999,"live":true,"versions":{}}]}',
    'live a number' => nodes(node(['live' => 1])),
    'live null' => '{"status":1,"data":[{"name":"web1","secondsSinceHeartbeat":2,"live":null,"versions":{}}]}',
    'versions missing' => nodes(node(['versions' => null])),
    'versions a list' => nodes(node(['versions' => [['state' => 'active', 'reason' => '']]])),
    'versions a string' => nodes(node(['versions' => 'none'])),
    'version a string' => nodes(node(['versions' => ['/shop@1.0' => 'active']])),
    'state missing' => nodes(version(['reason' => ''])),
    'state unknown' => nodes(version(['state' => 'running', 'reason' => ''])),
    'state in capitals' => nodes(version(['state' => 'ACTIVE', 'reason' => ''])),
    'reason missing' => nodes(version(['state' => 'failed'])),
    'reason null' => '{"status":1,"data":[{"name":"web1","secondsSinceHeartbeat":2,"live":true,"versions":{"/shop@1.0":{"state":"failed","reason":null}}}]}',
    'second node wrong' => nodes(node(), node(['name' => 'web2', 'live' => 'yes'])),
    'not JSON' => 'not json',
    'no status' => '{"data":[]}',
    'an error envelope' => '{"status":false,"errorCode":3,"errorString":"the fleet store is unreachable: connection refused"}',
    'a daemon without the command' => '{"status":0,"errorCode":2,"errorString":"Unknown command getNodes"}',
];
// Connection N gets the answer of case N.
$daemon = fake_daemon_start(array_map(fn($frame) => [['frame' => $frame]], array_values($cases)));
$manager = new YarlDeploymentManager($daemon['binding']);
foreach ($cases as $name => $frame) {
    echo "$name => ";
    try {
        var_dump($manager->getNodes());
    } catch (YarlDeploymentException $e) {
        echo $e->getCode(), ': ', $e->getMessage(), "\n";
    }
}
fake_daemon_stop($daemon);
?>
--EXPECTF--
no data => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: the answer carries no list of nodes.%w
7: Bad response from Yarl Deployment server to a getNodes request: the answer carries no list of nodes.
data not a list => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: the answer carries no list of nodes.%w
7: Bad response from Yarl Deployment server to a getNodes request: the answer carries no list of nodes.
data an object of nodes => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: the answer carries no list of nodes.%w
7: Bad response from Yarl Deployment server to a getNodes request: the answer carries no list of nodes.
node not an object => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: node 0 is not an object.%w
7: Bad response from Yarl Deployment server to a getNodes request: node 0 is not an object.
node a list => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: node 0 is not an object.%w
7: Bad response from Yarl Deployment server to a getNodes request: node 0 is not an object.
name missing => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: node 0 has no "name" string.%w
7: Bad response from Yarl Deployment server to a getNodes request: node 0 has no "name" string.
name a number => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: node 0 has no "name" string.%w
7: Bad response from Yarl Deployment server to a getNodes request: node 0 has no "name" string.
seconds missing => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: node "web1" has no "secondsSinceHeartbeat" integer of 0 or more.%w
7: Bad response from Yarl Deployment server to a getNodes request: node "web1" has no "secondsSinceHeartbeat" integer of 0 or more.
seconds a string => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: node "web1" has no "secondsSinceHeartbeat" integer of 0 or more.%w
7: Bad response from Yarl Deployment server to a getNodes request: node "web1" has no "secondsSinceHeartbeat" integer of 0 or more.
seconds negative => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: node "web1" has no "secondsSinceHeartbeat" integer of 0 or more.%w
7: Bad response from Yarl Deployment server to a getNodes request: node "web1" has no "secondsSinceHeartbeat" integer of 0 or more.
seconds a fraction => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: node "web1" has no "secondsSinceHeartbeat" integer of 0 or more.%w
7: Bad response from Yarl Deployment server to a getNodes request: node "web1" has no "secondsSinceHeartbeat" integer of 0 or more.
seconds beyond 64 bits => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: node "web1" has no "secondsSinceHeartbeat" integer of 0 or more.%w
7: Bad response from Yarl Deployment server to a getNodes request: node "web1" has no "secondsSinceHeartbeat" integer of 0 or more.
live a number => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: node "web1" has no "live" boolean.%w
7: Bad response from Yarl Deployment server to a getNodes request: node "web1" has no "live" boolean.
live null => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: node "web1" has no "live" boolean.%w
7: Bad response from Yarl Deployment server to a getNodes request: node "web1" has no "live" boolean.
versions missing => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: node "web1" has no "versions" object.%w
7: Bad response from Yarl Deployment server to a getNodes request: node "web1" has no "versions" object.
versions a list => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: node "web1" has no "versions" object.%w
7: Bad response from Yarl Deployment server to a getNodes request: node "web1" has no "versions" object.
versions a string => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: node "web1" has no "versions" object.%w
7: Bad response from Yarl Deployment server to a getNodes request: node "web1" has no "versions" object.
version a string => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: version "/shop@1.0" of node "web1" is not an object.%w
7: Bad response from Yarl Deployment server to a getNodes request: version "/shop@1.0" of node "web1" is not an object.
state missing => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: version "/shop@1.0" of node "web1" has no "state" string.%w
7: Bad response from Yarl Deployment server to a getNodes request: version "/shop@1.0" of node "web1" has no "state" string.
state unknown => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: version "/shop@1.0" of node "web1" has the unknown state "running".%w
7: Bad response from Yarl Deployment server to a getNodes request: version "/shop@1.0" of node "web1" has the unknown state "running".
state in capitals => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: version "/shop@1.0" of node "web1" has the unknown state "ACTIVE".%w
7: Bad response from Yarl Deployment server to a getNodes request: version "/shop@1.0" of node "web1" has the unknown state "ACTIVE".
reason missing => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: version "/shop@1.0" of node "web1" has no "reason" string.%w
7: Bad response from Yarl Deployment server to a getNodes request: version "/shop@1.0" of node "web1" has no "reason" string.
reason null => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: version "/shop@1.0" of node "web1" has no "reason" string.%w
7: Bad response from Yarl Deployment server to a getNodes request: version "/shop@1.0" of node "web1" has no "reason" string.
second node wrong => [%s ERROR] Bad response from Yarl Deployment server to a getNodes request: node "web2" has no "live" boolean.%w
7: Bad response from Yarl Deployment server to a getNodes request: node "web2" has no "live" boolean.
not JSON => [%s ERROR] Response was not in json format%w
[%s ERROR] Bad response from Yarl Deployment server to a getNodes request: the answer is not a JSON envelope.%w
7: Bad response from Yarl Deployment server to a getNodes request: the answer is not a JSON envelope.
no status => [%s ERROR] Missing "status" field in response%w
[%s ERROR] Bad response from Yarl Deployment server to a getNodes request: the answer is not a JSON envelope.%w
7: Bad response from Yarl Deployment server to a getNodes request: the answer is not a JSON envelope.
an error envelope => [%s ERROR] the fleet store is unreachable: connection refused%w
3: the fleet store is unreachable: connection refused
a daemon without the command => [%s ERROR] Unknown command getNodes%w
2: Unknown command getNodes
