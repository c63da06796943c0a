<?php
// The PHP side of the socket benchmarks: one kind of call, repeated in a loop.
//
//   php client.php latency    VARIANT TARGET CALLS         -> mean nanoseconds per call
//   php client.php throughput VARIANT TARGET START END     -> calls completed in [START, END)
//
// START and END are Unix times in seconds (microtime), so that several processes measure
// the same window. TARGET is a unix socket path. VARIANT is one of:
//   module-status    YarlDeploymentManager::getStatus()
//   php-status       the same exchange in plain PHP: stream_socket_client, fwrite, fread, json_decode
//   module-products  YarlDeploymentManager::getProducts()
//   php-products     the getProducts exchange in plain PHP, decoded into arrays
//   redis-ping       phpredis: connect, ping, close
// Every call's result is checked, so that a failing call cannot pass for a fast one.

const EXPECTED_PRODUCTS = 50;

function fail(string $message): never
{
    fwrite(STDERR, "client.php: $message\n");
    exit(1);
}

// One framed exchange over a fresh connection; returns the answer's payload.
function exchange(string $path, string $payload): string
{
    $socket = stream_socket_client("unix://$path", $errno, $errstr, 30);
    if ($socket === false)
        fail("cannot connect to $path: $errstr");
    fwrite($socket, strlen($payload) . ':' . $payload);
    $received = '';
    $length = -1;
    $start = 0;
    while ($length < 0 || strlen($received) - $start < $length) {
        $chunk = fread($socket, 65536);
        if ($chunk === false || $chunk === '')
            fail('the answer ended early');
        $received .= $chunk;
        if ($length < 0 && ($colon = strpos($received, ':')) !== false) {
            $length = (int) substr($received, 0, $colon);
            $start = $colon + 1;
        }
    }
    fclose($socket);
    return substr($received, $start, $length);
}

// A closure that makes one call of the variant and checks its result.
function makeCall(string $variant, string $path): Closure
{
    switch ($variant) {
    case 'module-status':
        $manager = new YarlDeploymentManager("unix://$path");
        return function () use ($manager) {
            if ($manager->getStatus() !== YD_STATUS_ON)
                fail('getStatus did not answer YD_STATUS_ON');
        };
    case 'php-status':
        return function () use ($path) {
            $answer = json_decode(exchange($path, '{"cmd":"getStatus"}'), true);
            if (!is_array($answer) || empty($answer['status']))
                fail('getStatus did not answer success');
        };
    case 'module-products':
        $manager = new YarlDeploymentManager("unix://$path");
        return function () use ($manager) {
            $products = $manager->getProducts();
            if (!is_array($products) || count($products) !== EXPECTED_PRODUCTS)
                fail('getProducts did not give ' . EXPECTED_PRODUCTS . ' products');
        };
    case 'php-products':
        return function () use ($path) {
            $products = json_decode(exchange($path, '{"cmd":"getProducts"}'), true);
            if (!is_array($products) || count($products) !== EXPECTED_PRODUCTS)
                fail('getProducts did not give ' . EXPECTED_PRODUCTS . ' products');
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

function latency(Closure $call, int $calls): void
{
    for ($i = 0; $i < intdiv($calls, 10) + 1; $i++)
        $call();
    $start = hrtime(true);
    for ($i = 0; $i < $calls; $i++)
        $call();
    printf("%.0f\n", (hrtime(true) - $start) / $calls);
}

function throughput(Closure $call, float $start, float $end): void
{
    $call(); // connects once before the window, so that a failure shows early
    while (microtime(true) < $start)
        usleep(1000);
    // Only calls that end inside the window count.
    $done = 0;
    for (;;) {
        $call();
        if (microtime(true) >= $end)
            break;
        $done++;
    }
    echo $done, "\n";
}

[$mode, $variant, $target] = array_slice($argv, 1, 3) + [null, null, null];
$call = makeCall((string) $variant, (string) $target);
if ($mode === 'latency')
    latency($call, (int) $argv[4]);
elseif ($mode === 'throughput')
    throughput($call, (float) $argv[4], (float) $argv[5]);
else
    fail("unknown mode $mode");
