--TEST--
Deployment console: an upload larger than post_max_size gets the 413 page whatever the display settings
--FILE--
<?php
// The console served by PHP's built-in web server as scripts/console.sh serves it (output
// buffered), with each combination of display_errors and display_startup_errors.
function free_port(): int
{
    $socket = stream_socket_server('tcp://127.0.0.1:0');
    $port = (int) parse_url('tcp://' . stream_socket_get_name($socket, false), PHP_URL_PORT);
    fclose($socket);
    return $port;
}

function post_too_large(int $port): array
{
    $boundary = 'yarl' . bin2hex(random_bytes(4));
    $body = "--$boundary\r\nContent-Disposition: form-data; name=\"package\"; filename=\"p.zip\"\r\n"
        . "Content-Type: application/zip\r\n\r\n" . str_repeat('x', 8192) . "\r\n--$boundary--\r\n";
    $context = stream_context_create(['http' => ['method' => 'POST', 'ignore_errors' => true, 'timeout' => 20,
        'header' => "Content-Type: multipart/form-data; boundary=$boundary", 'content' => $body]]);
    $page = (string) @file_get_contents("http://127.0.0.1:$port/deploy.php", false, $context);
    return [$http_response_header[0] ?? 'no answer', $page];
}

$work = sys_get_temp_dir() . '/yarl-console-413-' . getmypid();
@mkdir($work, 0700);
$servers = [];
register_shutdown_function(function () use (&$servers, $work): void {
    foreach ($servers as $server)
        proc_terminate($server);
    foreach ($servers as $server)
        proc_close($server);
    foreach (glob("$work/*") ?: [] as $file)
        @unlink($file);
    @rmdir($work);
});

foreach (['0', '1'] as $display) {
    foreach (['0', '1'] as $startup) {
        $port = free_port();
        $command = [getenv('TEST_PHP_EXECUTABLE'), '-n', '-d', 'extension=' . getenv('YARL_MODULE'),
            '-d', "display_errors=$display", '-d', "display_startup_errors=$startup", '-d', 'post_max_size=4K',
            '-d', 'output_buffering=4096', '-d', "session.save_path=$work",
            '-S', "127.0.0.1:$port", '-t', getenv('YARL_SOURCE_DIR') . '/console'];
        $server = proc_open($command, [1 => ['file', "$work/server.log", 'a'], 2 => ['file', "$work/server.log", 'a']],
                            $pipes, null, ['TMPDIR' => $work, 'YARL_CONSOLE_WORK_DIR' => $work]);
        $servers[] = $server;
        for ($i = 0; $i < 100 && !@fsockopen('127.0.0.1', $port); $i++)
            usleep(100000);
        [$status, $page] = post_too_large($port);
        echo "display_errors=$display display_startup_errors=$startup: $status, ",
            str_contains($page, 'The file is larger than the limit of') ? 'the console page' : 'another page',
            str_contains($page, 'Warning') || str_contains($page, 'POST Content-Length') ? ' with a warning' : '', "\n";
    }
}
?>
--EXPECT--
display_errors=0 display_startup_errors=0: HTTP/1.1 413 Request Entity Too Large, the console page
display_errors=0 display_startup_errors=1: HTTP/1.1 413 Request Entity Too Large, the console page
display_errors=1 display_startup_errors=0: HTTP/1.1 413 Request Entity Too Large, the console page
display_errors=1 display_startup_errors=1: HTTP/1.1 413 Request Entity Too Large, the console page
