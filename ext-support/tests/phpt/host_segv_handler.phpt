--TEST--
Crash handler for debugging: on SIGSEGV or SIGXFSZ it prints the stack and waits for a debugger
--FILE--
<?php
require __DIR__ . '/yarlenv.inc';

// "==== Backtrace ====", one line per frame (at most 10, innermost first), then 19 equals signs.
function describe_backtrace(string $text): string
{
    if (!preg_match('/^==== Backtrace ====\n((?:.+\n){1,10})===================\n$/', $text, $match)) {
        return "malformed backtrace:\n$text";
    }
    $frames = explode("\n", rtrim($match[1]));
    return 'backtrace from ' . (str_contains($frames[0], 'print_backtrace') ? 'print_backtrace' : $frames[0]);
}

$options = array_merge([PHP_BINARY], yarlenv_module_options([]));
foreach (['SIGSEGV' => 11, 'SIGXFSZ' => 25] as $name => $signal) {
    $child = proc_open(array_merge($options, ['-r', "yarlenv_install_segv_handler(); yarlenv_raise($signal); echo 'not reached';"]),
                       [0 => ['file', '/dev/null', 'r'], 1 => ['pipe', 'w'], 2 => ['pipe', 'w']], $pipes);
    $pid = proc_get_status($child)['pid'];
    $report = '';
    $deadline = time() + 60;
    while (!str_ends_with($report, "===================\n") && time() < $deadline) {
        $read = [$pipes[2]];
        $none = null;
        if (stream_select($read, $none, $none, 1) && ($chunk = fread($pipes[2], 8192)) !== false && $chunk !== '') {
            $report .= $chunk;
        }
    }
    $waiting = proc_get_status($child)['running'];
    proc_terminate($child, 9);
    $stdout = stream_get_contents($pipes[1]);
    proc_close($child);
    [$first, $rest] = explode("\n", $report, 2) + ['', ''];
    echo "== $name\n", str_replace((string) $pid, '<pid>', $first), "\n", describe_backtrace($rest), "\n";
    echo $waiting ? "waits for a debugger\n" : "did not wait\n", $stdout === '' ? '' : "stdout: $stdout\n";
}

echo "== print_backtrace\n";
[$out, $err, $status] = yarlenv_run(array_merge($options, ['-r', 'yarlenv_print_backtrace(); echo "goes on\n";']));
echo describe_backtrace($err), "\n", $out, "exit status $status\n";
?>
--EXPECT--
== SIGSEGV
Segmentation Fault in <pid>, waiting for debugger
backtrace from print_backtrace
waits for a debugger
== SIGXFSZ
Segmentation Fault in <pid>, waiting for debugger
backtrace from print_backtrace
waits for a debugger
== print_backtrace
backtrace from print_backtrace
goes on
exit status 0
