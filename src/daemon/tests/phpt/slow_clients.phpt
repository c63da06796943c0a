--TEST--
Deployment daemon: clients that do not send their request in time are cut off, clients beyond the limit get the whole "busy" answer
--FILE--
<?php
require __DIR__ . '/include/daemon.inc';

function frame(string $payload): string { return strlen($payload) . ':' . $payload; }

$dir = daemon_dir();
$daemon = daemon_start(['--binding', 'tcp://127.0.0.1:0', '--data-dir', "$dir/data",
                        '--max-clients', '8', '--request-time-limit', '1']);

// Clients that send half a request and then nothing fill every place.
$stalled = [];
for ($i = 0; $i < 8; $i++) {
    $stalled[$i] = stream_socket_client($daemon['binding']);
    fwrite($stalled[$i], '40:{"cmd":');
}
usleep(200000);
$started = microtime(true);

// Well-behaved clients meanwhile send their whole request and read the whole answer.
$answers = [];
// One of them sends a long request, which is drained so that closing does not reset the
// connection before the client has read its answer.
for ($i = 0; $i < 10; $i++) {
    $padding = $i == 5 ? str_repeat('x', 300000) : '';
    $answer = daemon_exchange($daemon, frame('{"cmd":"getStatus","padding":"' . $padding . '"}'));
    $answers[$answer] = ($answers[$answer] ?? 0) + 1;
}
foreach ($answers as $answer => $count) {
    echo "$count x $answer\n";
}

// The stalled clients are cut off after the limit, not after the ten seconds an answer
// may take.
foreach ($stalled as $socket) {
    stream_set_timeout($socket, 5);
    $rest = stream_get_contents($socket);
    if ($rest !== '' || !feof($socket)) echo "a stalled client got ", var_export($rest, true), "\n";
}
$elapsed = microtime(true) - $started;
echo 'stalled clients cut off ', $elapsed < 4 ? 'within the limit' : "after $elapsed s", "\n";
echo 'afterwards: ', daemon_exchange($daemon, frame('{"cmd":"getStatus"}')), "\n";
echo 'stopped with ', daemon_stop($daemon), "\n";
?>
--EXPECT--
10 x 87:{"status":0,"errorCode":3,"errorString":"The daemon is busy with 8 clients; try again"}
stalled clients cut off within the limit
afterwards: 12:{"status":1}
stopped with 0
