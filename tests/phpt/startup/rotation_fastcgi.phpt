--TEST--
Under a FastCGI server process the extension's log rotates by size
--SKIPIF--
<?php if (!is_executable(PHP_BINDIR . '/php-cgi' . PHP_MAJOR_VERSION . '.' . PHP_MINOR_VERSION)) die('skip php-cgi missing'); ?>
--FILE--
<?php
$cgi = PHP_BINDIR . '/php-cgi' . PHP_MAJOR_VERSION . '.' . PHP_MINOR_VERSION;
$dir = sys_get_temp_dir() . '/yarl-rotation-' . bin2hex(random_bytes(4));
mkdir($dir);
$log = "$dir/deployment_ext.log";
file_put_contents($log, str_repeat("filler line\n", 100000)); // 1.2 MB, above the 1 MB limit
chmod($log, 0640);

// As a web server's process manager starts it: the listening socket is standard input.
$listener = stream_socket_server("unix://$dir/fcgi.sock", $errno, $error);
$server = proc_open([$cgi, '-n', '-d', 'extension=' . getenv('YARL_MODULE'), '-d', "yarl.log_dir=$dir",
                     '-d', 'yarl_deployment.log_verbosity_level=3', '-d', 'yarl_deployment.log_rotation_size=1'],
                    [0 => $listener, 1 => ['file', '/dev/null', 'w'], 2 => ['file', "$dir/server.err", 'w']], $pipes,
                    null, ['YARL_TMPDIR' => $dir] + getenv()); // the rotation semaphore's files go there
fclose($listener);
// The start-up line is the first line past the limit: it starts the rotation.
for ($i = 0; $i < 200 && !glob("$dir/deployment_ext_*.log"); $i++) usleep(50000);
proc_terminate($server, 9);
proc_close($server);

$copies = glob("$dir/deployment_ext_*.log");
var_dump(count($copies), basename($copies[0] ?? ''));
clearstatcache();
printf("copy: %d filler lines, mode %o; log now %d bytes\n", substr_count(file_get_contents($copies[0]), "filler line\n"),
       fileperms($copies[0]) & 0777, filesize($log));
echo file_get_contents("$dir/server.err");
// The semaphore outlives the server: it is removed by the id its key file left.
$semid = @file_get_contents("$dir/ysemfile_deployment_ext_rotationSem_semid");
var_dump($semid !== false);
if ($semid !== false) exec('ipcrm -s ' . (int)$semid);
array_map('unlink', glob("$dir/*"));
rmdir($dir);
?>
--EXPECTF--
int(1)
string(%d) "deployment_ext_%d_%d.log"
copy: 100000 filler lines, mode 640; log now 0 bytes
bool(true)
