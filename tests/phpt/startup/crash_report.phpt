--TEST--
A crash before the core is loaded writes the crash report the core's handler writes, line for line, and the process still ends by the signal
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/phpt/include/child.inc';

// The child's log after it sent itself SIGSEGV, the report's frames left out, and how it ended.
function crash(string $code, array $ini): array
{
    $dir = sys_get_temp_dir() . '/yarl-crash-' . bin2hex(random_bytes(4));
    mkdir($dir);
    $command = [getenv('TEST_PHP_EXECUTABLE'), '-n', '-d', 'extension=' . getenv('YARL_MODULE'),
                '-d', "yarl.log_dir=$dir"];
    foreach ($ini as $name => $value) {
        array_push($command, '-d', "$name=$value");
    }
    array_push($command, '-r', $code . ' echo "pid ", getmypid(), "\n"; exec("kill -SEGV " . getmypid());');
    $shell = 'ulimit -c 0; ' . implode(' ', array_map('escapeshellarg', $command)) . '; echo "exit $?"';
    $printed = shell_exec('sh -c ' . escapeshellarg($shell) . ' 2>&1');
    preg_match('/^pid (\d+)$/m', $printed, $pid);
    $log = without_log_timestamps(file_get_contents("$dir/deployment_ext.log"));
    unlink("$dir/deployment_ext.log");
    rmdir($dir);
    $lines = [];
    foreach (explode("\n", $log) as $line) {
        if (str_starts_with($line, '[ERROR]') || str_starts_with($line, '[NOTICE]')
            || preg_match('/^\[SYSTEM\] Obtained \d+ stack frames/', $line)) {
            $lines[] = preg_replace(['/\b' . $pid[1] . '\b/', '/Obtained \d+/'], ['PID', 'Obtained N'], $line);
        }
    }
    return [$lines, trim(substr($printed, strrpos($printed, 'exit ')))];
}

echo "-- before any use: the module's handler\n";
[$module, $ended] = crash('', []);
echo implode("\n", $module), "\n", $ended, "\n";
echo "-- the core loaded at start-up (verbosity 3): YDebug's handler\n";
[$core, $ended] = crash('', ['yarl_deployment.log_verbosity_level' => 3]);
echo $core === $module ? "the same lines\n" : implode("\n", $core) . "\n";
echo $ended, "\n";
echo "-- after a first use the module's handler goes on writing to the log the core adopted\n";
[$used, $ended] = crash('new YarlDeploymentProduct("u", "n", []);', []);
echo $used === $module ? "the same lines\n" : implode("\n", $used) . "\n";
echo $ended, "\n";
?>
--EXPECTF--
-- before any use: the module's handler
[ERROR] [ %sYCrashHandler.cpp : 47 ( sig_handler ) ] Got SIG 11 at pid PID !
[ERROR] [ %sYCrashHandler.cpp : 49 ( sig_handler ) ] The stack trace follows:
[SYSTEM] Obtained N stack frames
[NOTICE] [ %sYCrashHandler.cpp : 52 ( sig_handler ) ] calling original crash handler...
exit 139
-- the core loaded at start-up (verbosity 3): YDebug's handler
the same lines
exit 139
-- after a first use the module's handler goes on writing to the log the core adopted
the same lines
exit 139
