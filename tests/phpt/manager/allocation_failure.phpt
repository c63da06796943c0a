--TEST--
YarlDeploymentManager: an answer too large for the process's memory raises, the process lives on
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/fakedaemon/fakedaemon.inc';
require getenv('YARL_SOURCE_DIR') . '/tests/phpt/include/child.inc';

// The daemon declares a frame of 1 GiB and never sends it; the child may map 512 MiB and
// has no memory_limit, so the allocation itself fails.
$daemon = fake_daemon_start([[['raw' => '1073741824:{"status":true'], ['hold' => true]]]);
$code = 'try {
    var_dump((new YarlDeploymentManager(' . var_export($daemon['binding'], true) . '))->getStatus());
} catch (Throwable $e) {
    echo get_class($e), " ", $e->getCode(), ": ", $e->getMessage(), "\n";
}
echo "still running\n";';
$command = ['prlimit', '--as=' . 512 * 1024 * 1024, '--', getenv('TEST_PHP_EXECUTABLE'), '-n',
            '-d', 'extension=' . getenv('YARL_MODULE'), '-d', 'memory_limit=-1', '-r', $code];
$process = proc_open($command, [1 => ['pipe', 'w'], 2 => ['redirect', 1]], $pipes);
$output = stream_get_contents($pipes[1]);
fclose($pipes[1]);
echo without_log_timestamps($output), "exit code ", proc_close($process), "\n";
fake_daemon_stop($daemon);
?>
--EXPECTF--
[ERROR] Unable to allocate %d bytes to read message from YD server.
[ERROR] Bad response from Yarl Deployment server to a getStatus request. Unable to allocate %d bytes to read message from YD server.
YarlDeploymentException 1: Bad response from Yarl Deployment server to a getStatus request. Unable to allocate %d bytes to read message from YD server.
still running
exit code 0
