--TEST--
Start-up leaves the host's locale as it was and prints nothing, whatever the environment's locale
--FILE--
<?php
require __DIR__ . '/../include/child.inc';

$code = 'echo setlocale(LC_ALL, "0"), "\n";';
foreach (['no locale' => [], 'C' => ['LC_ALL' => 'C'], 'C.UTF-8' => ['LANG' => 'C.UTF-8'],
          'POSIX' => ['LANG' => 'POSIX']] as $name => $locale) {
    $env = ['PATH' => getenv('PATH')] + $locale;
    $withoutModule = proc_open([getenv('TEST_PHP_EXECUTABLE'), '-n', '-r', $code],
                               [1 => ['pipe', 'w'], 2 => ['redirect', 1]], $pipes, null, $env);
    $expected = stream_get_contents($pipes[1]);
    proc_close($withoutModule);
    $withModule = run_php_child($code, [], $env);
    echo "$name: ", $withModule === $expected ? "same locale, nothing else printed\n"
                                              : "differs:\n$withModule\ninstead of\n$expected\n";
}
?>
--EXPECT--
no locale: same locale, nothing else printed
C: same locale, nothing else printed
C.UTF-8: same locale, nothing else printed
POSIX: same locale, nothing else printed
