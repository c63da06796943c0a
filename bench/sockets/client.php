<?php
// The PHP side of the socket benchmarks: one kind of call, repeated, each call timed on its own.
//
//   php client.php latency VARIANT TARGET CALLS [PRODUCTS]    -> median nanoseconds per call
//   php client.php changed VARIANT TARGET CALLS PRODUCTS IDS  -> the same as latency, but each
//                                                                call follows a change: the
//                                                                activation (untimed) of the
//                                                                next of IDS, comma-separated
//                                                                versions activated in turn
//   php client.php window  VARIANT TARGET SECONDS [PRODUCTS [WHILE_FILE]]
//                                                             -> median nanoseconds per call
//                                                                of the calls started within
//                                                                SECONDS (and while WHILE_FILE
//                                                                exists, when given)
//
// TARGET is a unix socket path. PRODUCTS is the number of products a getProducts answer must
// hold ("N+": at least N, for a registry that grows meanwhile). VARIANT is one of:
//   module-status     YarlDeploymentManager::getStatus()
//   streams-status    the same exchange in plain PHP with streams: stream_socket_client,
//                     fwrite, fread, fclose, json_decode
//   sockets-status    the same exchange in plain PHP with ext/sockets: socket_create,
//                     socket_connect, socket_write, socket_read, socket_close, json_decode
//   module-products   YarlDeploymentManager::getProducts()
//   streams-products  the getProducts exchange with streams, decoded into arrays
//   sockets-products  the getProducts exchange with ext/sockets, decoded into arrays
//   redis-ping        phpredis: connect, ping, close
// Every call's result is checked, so that a failing call cannot pass for a fast one. The
// median, not the mean, is printed: on a shared machine a few calls wait for the CPU far
// longer than the call takes.

function fail(string $message): never
{
    fwrite(STDERR, "client.php: $message\n");
    exit(1);
}

// The payload of one framed answer, from a reader of at most $max bytes per call.
function readFrame(callable $read): string
{
    $received = '';
    $length = -1;
    $start = 0;
    while ($length < 0 || strlen($received) - $start < $length) {
        $chunk = $read(65536);
        if ($chunk === false || $chunk === '')
            fail('the answer ended early');
        $received .= $chunk;
        if ($length < 0 && ($colon = strpos($received, ':')) !== false) {
            $length = (int) substr($received, 0, $colon);
            $start = $colon + 1;
        }
    }
    return substr($received, $start, $length);
}

// One framed exchange over a fresh connection made with PHP streams.
function streamsExchange(string $path, string $payload): string
{
    $socket = stream_socket_client("unix://$path", $errno, $errstr, 30);
    if ($socket === false)
        fail("cannot connect to $path: $errstr");
    fwrite($socket, strlen($payload) . ':' . $payload);
    $answer = readFrame(fn(int $max) => fread($socket, $max));
    fclose($socket);
    return $answer;
}

// One framed exchange over a fresh connection made with ext/sockets.
function socketsExchange(string $path, string $payload): string
{
    $socket = socket_create(AF_UNIX, SOCK_STREAM, 0);
    if ($socket === false || !socket_connect($socket, $path))
        fail("cannot connect to $path");
    $request = strlen($payload) . ':' . $payload;
    if (socket_write($socket, $request) !== strlen($request))
        fail('the request was not sent whole');
    $answer = readFrame(fn(int $max) => socket_read($socket, $max, PHP_BINARY_READ));
    socket_close($socket);
    return $answer;
}

function checkProducts(mixed $products, string $expected): void
{
    $count = is_array($products) ? count($products) : -1;
    $atLeast = str_ends_with($expected, '+');
    if ($atLeast ? $count < (int) $expected : $count !== (int) $expected)
        fail("getProducts gave $count products, expected $expected");
}

// A closure that makes one call of the variant and checks its result.
function makeCall(string $variant, string $path, string $products): Closure
{
    [$form, $command] = explode('-', $variant, 2) + ['', ''];
    $exchange = ['streams' => 'streamsExchange', 'sockets' => 'socketsExchange'][$form] ?? null;
    if ($exchange !== null && $command === 'status') {
        return function () use ($exchange, $path) {
            $answer = json_decode($exchange($path, '{"cmd":"getStatus"}'), true);
            if (!is_array($answer) || empty($answer['status']))
                fail('getStatus did not answer success');
        };
    }
    if ($exchange !== null && $command === 'products') {
        return function () use ($exchange, $path, $products) {
            $answer = json_decode($exchange($path, '{"cmd":"getProducts"}'), true);
            checkProducts(is_array($answer) && isset($answer['data']) ? $answer['data'] : $answer, $products);
        };
    }
    switch ($variant) {
    case 'module-status':
        $manager = new YarlDeploymentManager("unix://$path");
        return function () use ($manager) {
            if ($manager->getStatus() !== YD_STATUS_ON)
                fail('getStatus did not answer YD_STATUS_ON');
        };
    case 'module-products':
        $manager = new YarlDeploymentManager("unix://$path");
        return function () use ($manager, $products) {
            checkProducts($manager->getProducts(), $products);
        };
    case 'redis-ping':
        $redis = new Redis();
        return function () use ($redis, $path) {
            if (!$redis->connect($path) || $redis->ping() !== true)
                fail('redis did not answer the ping');
            $redis->close();
        };
    }
    fail("unknown variant $variant");
}

function timedCall(Closure $call): int
{
    $start = hrtime(true);
    $call();
    return hrtime(true) - $start;
}

function median(array $times): int
{
    sort($times);
    return $times[intdiv(count($times), 2)];
}

[$mode, $variant, $target, $amount] = array_slice($argv, 1, 4) + [null, null, null, null];
$call = makeCall((string) $variant, (string) $target, $argv[5] ?? '0');
$times = [];
if ($mode === 'latency') {
    for ($i = 0; $i < intdiv((int) $amount, 10) + 1; $i++)
        $call();
    for ($i = 0; $i < (int) $amount; $i++)
        $times[] = timedCall($call);
} elseif ($mode === 'changed') {
    $manager = new YarlDeploymentManager("unix://$target");
    $ids = explode(',', (string) ($argv[6] ?? ''));
    $change = function (int $i) use ($manager, $ids) {
        if ($manager->activate($ids[$i % count($ids)]) === false)
            fail("activating {$ids[$i % count($ids)]} failed");
    };
    for ($i = 0; $i < (int) $amount; $i++) {
        $change($i);
        $times[] = timedCall($call);
    }
} elseif ($mode === 'window') {
    $end = hrtime(true) + (int) ((float) $amount * 1e9);
    $while = $argv[6] ?? null;
    while (hrtime(true) < $end && ($while === null || file_exists($while)))
        $times[] = timedCall($call);
    if (!$times)
        fail('no call started within the window');
} else {
    fail("unknown mode $mode");
}
echo median($times), "\n";
