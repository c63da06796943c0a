--TEST--
Deployment daemon: 8 PHP processes of 200 calls each, one of them switching versions, and no call fails
--FILE--
<?php
require __DIR__ . '/include/daemon.inc';

const PROCESSES = 8;
const CALLS = 200;

$daemon = daemon_start();
$manager = new YarlDeploymentManager($daemon['binding']);
foreach (['1.0', '1.1'] as $version) {
    $manager->stage(new YarlDeploymentPackage(daemon_package('Shop', $version)), ['baseUrl' => '/shop'], []);
}
$manager->activate('/shop@1.0');

// Each child checks every answer: the daemon is on, there is one product, and exactly
// one of its versions is active whatever the switching child is doing. Child 0 switches.
$child = <<<'PHP'
[$binding, $index, $calls] = array_slice($argv, 1);
$manager = new YarlDeploymentManager($binding);
$failures = [];
for ($i = 0; $i < $calls; $i++) {
    try {
        switch ($index == 0 ? 3 + $i % 2 : $i % 3) {
            case 0: $ok = $manager->getStatus() === 1; break;
            case 1: $ok = array_keys($manager->getProducts()) === ['/shop']; break;
            case 2:
                $active = array_filter($manager->getProductById('/shop')->getApplications(),
                    fn($a) => $a->getStatus() === YarlDeploymentApplication::STATUS_ACTIVE);
                $ok = count($active) === 1;
                break;
            case 3: $ok = $manager->activate('/shop@1.1'); break;
            case 4: $ok = $manager->rollback('/shop'); break;
        }
        if (!$ok) $failures[] = "call $i: wrong answer";
    } catch (Throwable $e) {
        $failures[] = "call $i: " . $e->getMessage();
    }
}
echo $failures ? implode("\n", $failures) : "$calls calls ok", "\n";
PHP;

$children = [];
for ($index = 0; $index < PROCESSES; $index++) {
    $command = [getenv('TEST_PHP_EXECUTABLE'), '-n', '-d', 'extension=' . getenv('YARL_MODULE'),
                '-r', $child, '--', $daemon['binding'], $index, CALLS];
    $process = proc_open($command, [1 => ['pipe', 'w'], 2 => ['redirect', 1]], $pipes);
    $children[] = [$process, $pipes[1]];
}
// Meanwhile a client that never finishes its request.
$stalled = stream_socket_client($daemon['binding']);
fwrite($stalled, '100:{');

foreach ($children as $index => [$process, $output]) {
    echo "process $index: ", trim(stream_get_contents($output)), "\n";
    fclose($output);
    proc_close($process);
}
fclose($stalled);
echo daemon_versions($manager->getProductById('/shop')), "\n";
echo 'stopped with ', daemon_stop($daemon), "\n";
?>
--EXPECT--
process 0: 200 calls ok
process 1: 200 calls ok
process 2: 200 calls ok
process 3: 200 calls ok
process 4: 200 calls ok
process 5: 200 calls ok
process 6: 200 calls ok
process 7: 200 calls ok
1.0=1 1.1=2
stopped with 0
