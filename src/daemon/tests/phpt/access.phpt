--TEST--
Deployment daemon: only allowed users and groups may use a unix socket, others get an error answer; data directory and registry are private whatever the umask
--FILE--
<?php
require __DIR__ . '/include/daemon.inc';

// A directory everyone may enter, for a socket that everyone may write to.
$public = sys_get_temp_dir() . '/yarl-daemon-access-' . getmypid() . '-' . bin2hex(random_bytes(4));
mkdir($public);
chmod($public, 0755);
register_shutdown_function(fn() => remove_tree($public));
$dir = daemon_dir();

// getStatus sent by a PHP process running as nobody (group nogroup, no other groups).
function status_as_nobody(string $socket): string {
    chmod($socket, 0666);
    $client = 'echo stream_get_contents(' .
        '(function ($s) { fwrite($s, "19:{\"cmd\":\"getStatus\"}"); return $s; })' .
        '(stream_socket_client($argv[1])));';
    $command = ['setpriv', '--reuid=65534', '--regid=65534', '--clear-groups',
                getenv('TEST_PHP_EXECUTABLE'), '-n', '-r', $client, "unix://$socket"];
    $process = proc_open($command, [1 => ['pipe', 'w'], 2 => ['redirect', 1]], $pipes);
    $output = stream_get_contents($pipes[1]);
    proc_close($process);
    return $output;
}

function show(array $options, string $public, string $dir): void {
    $daemon = daemon_start(array_merge(['--binding', "unix://$public/d.sock", '--data-dir', "$dir/data"], $options));
    echo implode(' ', $options) ?: 'defaults', ': ', status_as_nobody("$public/d.sock"), "\n";
    echo '  root: ', (new YarlDeploymentManager($daemon['binding']))->getStatus(), "\n";
    clearstatcache();
    printf("  data directory %o\n", fileperms("$dir/data") & 0777);
    foreach (glob("$dir/data/registry.db*") as $file) {
        printf("  %s %o\n", basename($file), fileperms($file) & 0777);
    }
    daemon_stop($daemon);
}

umask(0);
show([], $public, $dir);
show(['--allow-users', 'daemon,nobody'], $public, $dir);
show(['--allow-groups', '65534'], $public, $dir);
show(['--allow-users', 'root', '--allow-groups', 'root'], $public, $dir);

echo "-- unknown names are refused at start-up\n";
$result = daemon_launch(['--binding', "unix://$public/e.sock", '--data-dir', "$dir/e", '--allow-users', 'no-such-user-x']);
echo $result['status'], ': ', $result['errors'], "\n";
?>
--EXPECTF--
defaults: %d:{"status":0,"errorCode":3,"errorString":"Permission denied: user 65534 (group 65534) may not use this deployment daemon"}
  root: 1
  data directory 700
  registry.db 600
  registry.db-shm 600
  registry.db-wal 600
--allow-users daemon,nobody: 12:{"status":1}
  root: 1
  data directory 700
  registry.db 600
  registry.db-shm 600
  registry.db-wal 600
--allow-groups 65534: 12:{"status":1}
  root: 1
  data directory 700
  registry.db 600
  registry.db-shm 600
  registry.db-wal 600
--allow-users root --allow-groups root: %d:{"status":0,"errorCode":3,"errorString":"Permission denied: %s"}
  root: 1
  data directory 700
  registry.db 600
  registry.db-shm 600
  registry.db-wal 600
-- unknown names are refused at start-up
1: yarl-deployment-daemon: No user named no-such-user-x
