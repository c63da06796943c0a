--TEST--
Host check under php-cgi: plain CGI is not supported, a FastCGI server (listening socket on standard input) is
--FILE--
<?php
require __DIR__ . '/yarlenv.inc';

$cgi = PHP_BINDIR . '/php-cgi' . PHP_MAJOR_VERSION . '.' . PHP_MINOR_VERSION;
$dir = yarlenv_make_temp_dir();
yarlenv_write_files($dir, ['probe.php' => <<<'PHP'
    <?php echo php_sapi_name(), ': supported ', yarlenv_check_supported_sapi(), ', fastcgi ', yarlenv_is_fcgi(), "\n";
    PHP]);
$env = ['PATH' => getenv('PATH')];
$body = fn(string $response) => substr($response, strpos($response, "\r\n\r\n") + 4);

echo "== plain CGI, started from a shell\n";
[$socket] = stream_socket_pair(STREAM_PF_UNIX, STREAM_SOCK_STREAM, STREAM_IPPROTO_IP);
foreach (['/dev/null' => ['file', '/dev/null', 'r'], 'a pipe' => ['pipe', 'r'], 'a connected socket' => $socket]
         as $name => $stdin) {
    [$out, $err] = yarlenv_run(array_merge([$cgi], yarlenv_module_options([]), ["$dir/probe.php"]), $stdin, $env);
    echo "standard input $name: ", $body($out), $err;
}

echo "== FastCGI server\n";
// As a web server's process manager does: php-cgi inherits the listening socket as standard input.
$listener = stream_socket_server("unix://$dir/fcgi.sock", $errno, $error);
$server = proc_open(array_merge([$cgi], yarlenv_module_options([])),
                    [0 => $listener, 1 => ['file', '/dev/null', 'w'], 2 => ['file', "$dir/server.err", 'w']],
                    $pipes, null, $env);
fclose($listener);
[$out, $err] = yarlenv_run(['timeout', '60', 'cgi-fcgi', '-bind', '-connect', "$dir/fcgi.sock"], ['file', '/dev/null', 'r'],
                           $env + ['REQUEST_METHOD' => 'GET', 'SCRIPT_FILENAME' => "$dir/probe.php"]);
echo $body($out), $err, file_get_contents("$dir/server.err");
proc_terminate($server, 9);
proc_close($server);
yarlenv_remove_tree($dir);
?>
--EXPECT--
== plain CGI, started from a shell
standard input /dev/null: cgi-fcgi: supported -1, fastcgi 0
standard input a pipe: cgi-fcgi: supported -1, fastcgi 0
standard input a connected socket: cgi-fcgi: supported -1, fastcgi 0
== FastCGI server
cgi-fcgi: supported 0, fastcgi 1
