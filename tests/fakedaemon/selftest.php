<?php
// Checks fakedaemon.inc against the daemon with plain PHP streams: both socket kinds,
// the recording of requests, a split frame and a script that answers nothing.
require __DIR__ . '/fakedaemon.inc';

function exchange(string $binding, string $request): string
{
    $address = str_starts_with($binding, 'tcp://') ? $binding : 'unix://' . substr($binding, 7);
    $stream = stream_socket_client($address, $errno, $error, 5);
    if ($stream === false)
        throw new RuntimeException("connect: $error");
    fwrite($stream, $request);
    $answer = stream_get_contents($stream);
    fclose($stream);
    return $answer;
}

function check(bool $condition, string $what): void
{
    if (!$condition) {
        fwrite(STDERR, "FAILED: $what\n");
        exit(1);
    }
}

foreach (['unix', 'tcp'] as $kind) {
    $daemon = fake_daemon_start([
        [['frame' => '{"status":true}', 'split' => [3], 'pause' => 50]],
        [],
    ], $kind);
    check(exchange($daemon['binding'], '19:{"cmd":"getStatus"}') === '15:{"status":true}', "$kind: answer");
    check(exchange($daemon['binding'], '2:{}') === '', "$kind: second answer is nothing");
    check(fake_daemon_requests($daemon) === ['19:{"cmd":"getStatus"}', '2:{}'], "$kind: recorded requests");
    fake_daemon_stop($daemon);
    check(!is_dir($daemon['dir']), "$kind: directory removed");
}
echo "ok\n";
