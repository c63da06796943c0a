--TEST--
Deployment daemon: the listening line in the module's notation, and the unix socket's mode and group
--FILE--
<?php
require __DIR__ . '/include/daemon.inc';

function refused(array $arguments): void {
    $result = daemon_launch($arguments);
    echo 'status ', $result['status'], ': ', strtok($result['errors'], "\n"), "\n";
}

function group_id(string $name): int {
    return (int) explode(':', trim(shell_exec('getent group ' . escapeshellarg($name))))[2];
}

$dir = daemon_dir();
$cases = [
    'name, three digits' => [['--socket-mode', '660', '--socket-group', 'nogroup'], 0660, group_id('nogroup')],
    'number, leading zero' => [['--socket-mode', '0600', '--socket-group', (string) group_id('daemon')], 0600, group_id('daemon')],
    'mode only' => [['--socket-mode', '666'], 0666, 0],
];
foreach ($cases as $name => [$options, $mode, $group]) {
    @unlink("$dir/d.sock");
    $daemon = daemon_launch(array_merge(['--binding', "unix://$dir/d.sock", '--data-dir', "$dir/data"], $options));
    clearstatcache();
    printf("%s: %s, mode %s, group %s, status %d\n", $name, str_replace($dir, 'DIR', $daemon['output']),
           (fileperms("$dir/d.sock") & 0777) === $mode ? 'as asked' : sprintf('%o', fileperms("$dir/d.sock") & 0777),
           filegroup("$dir/d.sock") === $group ? 'as asked' : filegroup("$dir/d.sock"),
           (new YarlDeploymentManager("unix://$dir/d.sock"))->getStatus());
    daemon_stop($daemon);
}

$tcp = daemon_launch(['--binding', 'tcp://127.0.0.1:0', '--data-dir', "$dir/tcp"]);
echo preg_replace('/\d+$/', 'PORT', $tcp['output']), "\n";
daemon_stop($tcp);

echo "-- refusals\n";
$unix = ['--binding', "unix://$dir/r.sock", '--data-dir', "$dir/r"];
refused(array_merge($unix, ['--socket-mode', '999']));
refused(array_merge($unix, ['--socket-mode', '1777']));
refused(array_merge($unix, ['--socket-mode', '-1']));
refused(array_merge($unix, ['--socket-group', 'no-such-group-here']));
refused(['--binding', 'tcp://127.0.0.1:0', '--data-dir', "$dir/r", '--socket-mode', '660']);
var_dump(file_exists("$dir/r.sock"));
?>
--EXPECT--
name, three digits: listening unix://DIR/d.sock, mode as asked, group as asked, status 1
number, leading zero: listening unix://DIR/d.sock, mode as asked, group as asked, status 1
mode only: listening unix://DIR/d.sock, mode as asked, group as asked, status 1
listening tcp://127.0.0.1:PORT
-- refusals
status 2: yarl-deployment-daemon: The socket mode must be an octal number from 0 to 777, such as 660: 999
status 2: yarl-deployment-daemon: The socket mode must be an octal number from 0 to 777, such as 660: 1777
status 2: yarl-deployment-daemon: The socket mode must be an octal number from 0 to 777, such as 660: -1
status 2: yarl-deployment-daemon: Unknown group no-such-group-here
status 2: yarl-deployment-daemon: --socket-mode and --socket-group apply to a unix socket only
bool(false)
