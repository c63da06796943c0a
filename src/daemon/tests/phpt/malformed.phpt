--TEST--
Deployment daemon: malformed input gets an error answer or a closed connection and leaves the daemon serving
--INI--
yarl_deployment.daemon_connection_timeout=3
--FILE--
<?php
require __DIR__ . '/include/daemon.inc';

function frame(string $payload): string { return strlen($payload) . ':' . $payload; }
// The payload of an answer whose frame is right.
function unframed(string $answer): string {
    [$length, $payload] = explode(':', $answer, 2) + [1 => ''];
    return (int) $length === strlen($payload) ? $payload : "BAD FRAME $answer";
}

$daemon = daemon_start();
$manager = new YarlDeploymentManager($daemon['binding']);
mt_srand(11);
$random = "\xff";
for ($i = 0; $i < 4096; $i++) $random .= chr(mt_rand(0, 255));

$inputs = [
    'random bytes' => $random,
    'huge declared length' => "2147483648:{\"cmd\":\"getStatus\"}",
    'endless digits' => str_repeat('9', 100000),
    'no length' => ':{"cmd":"getStatus"}',
    'invalid JSON' => frame('{"cmd":"getStatus",'),
    'JSON that is no object' => frame('["getStatus"]'),
    'unknown command' => frame('{"cmd":"format","disk":"\/"}'),
    'NUL bytes' => frame("{\"cmd\":\"get\0Status\"}"),
    'deep nesting' => frame('{"cmd":"stage","yarlParams":' . str_repeat('[', 5000) . '}'),
    'Latin-1 id' => frame("{\"cmd\":\"getProductById\",\"productId\":\"/b\xfcro\"}"),
    'unescaped quote in an id' => frame('{"cmd":"getProductById","productId":"/a"b"}'),
];
foreach ($inputs as $what => $bytes) {
    echo "$what: ", unframed(daemon_exchange($daemon, $bytes)), "\n";
}
foreach (['truncated frame' => '100:{"cmd":"getSt', 'early close' => '', 'length only' => '5'] as $what => $bytes) {
    echo "$what: ", var_export(daemon_exchange($daemon, $bytes, true), true), "\n";
}

// A client that sends half a request and then nothing holds up nobody else.
$slow = stream_socket_client($daemon['binding']);
fwrite($slow, '40:{"cmd":');
echo 'while a client stalls: status ', $manager->getStatus(), ', products ', count($manager->getProducts()), "\n";
fclose($slow);

// Clients beyond the limit of connections served at once are told so, instead of waiting
// behind clients that may never finish.
$stalled = [];
for ($i = 0; $i < 128; $i++) $stalled[] = stream_socket_client($daemon['binding']);
echo 'beyond the limit: ', unframed(daemon_exchange($daemon, frame('{"cmd":"getStatus"}'))), "\n";
foreach ($stalled as $socket) fclose($socket);
for ($tries = 0; $tries < 100 && $manager->getStatus() !== 1; $tries++) usleep(50000);

echo 'afterwards: status ', $manager->getStatus(), "\n";
echo 'stopped with ', daemon_stop($daemon), "\n";
?>
--EXPECT--
random bytes: {"status":0,"errorCode":2,"errorString":"The request does not start with its length and a colon"}
huge declared length: {"status":0,"errorCode":2,"errorString":"The request declares 2147483648 bytes; at most 1048576 are accepted"}
endless digits: {"status":0,"errorCode":2,"errorString":"The request declares more than 1048576 bytes"}
no length: {"status":0,"errorCode":2,"errorString":"The request declares no length"}
invalid JSON: {"status":0,"errorCode":2,"errorString":"The request is not valid JSON"}
JSON that is no object: {"status":0,"errorCode":2,"errorString":"The request is not a JSON object"}
unknown command: {"status":0,"errorCode":2,"errorString":"Unknown command format"}
NUL bytes: {"status":0,"errorCode":2,"errorString":"The request is not valid JSON"}
deep nesting: {"status":0,"errorCode":2,"errorString":"The request is not valid JSON"}
Latin-1 id: {"status":0,"errorCode":2,"errorString":"Unknown application \/büro"}
unescaped quote in an id: {"status":0,"errorCode":2,"errorString":"The request is not valid JSON"}
truncated frame: ''
early close: ''
length only: ''
while a client stalls: status 1, products 0
beyond the limit: {"status":0,"errorCode":3,"errorString":"The daemon is busy with 128 clients; try again"}
afterwards: status 1
stopped with 0
