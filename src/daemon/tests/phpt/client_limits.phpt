--TEST--
Deployment daemon: one user's idle connections do not keep other users out (--max-clients-per-user), and root keeps places of its own
--FILE--
<?php
require __DIR__ . '/include/daemon.inc';

// A PHP process of the user that opens connections, sends half a request on each, and
// holds those the daemon keeps until its standard input closes. It reports how many it
// holds and the first refusal.
function hold(int $uid, string $binding, int $count): array {
    $code = <<<'PHP'
        [, $binding, $count] = $argv;
        $held = [];
        $refusal = '';
        for ($i = 0; $i < $count; $i++) {
            $s = stream_socket_client($binding);
            fwrite($s, '40:{"cmd":');
            $held[] = $s;
        }
        // Refused connections are answered at once; those held stay silent. Done when a
        // second passes without an answer.
        for (;;) {
            $read = $held;
            $none = null;
            if (!$read || !stream_select($read, $none, $none, 1)) {
                break;
            }
            foreach ($read as $s) {
                $refusal = $refusal ?: stream_get_contents($s);
                unset($held[array_search($s, $held, true)]);
            }
        }
        echo 'holds ', count($held), ', refused ', $count - count($held), ': ', preg_replace('/^\d+:/', '', $refusal), "\n";
        fgets(STDIN);
        PHP;
    $command = ['setpriv', "--reuid=$uid", '--regid=65534', '--clear-groups', getenv('TEST_PHP_EXECUTABLE'), '-n',
                '-r', $code, $binding, (string) $count];
    $process = proc_open($command, [0 => ['pipe', 'r'], 1 => ['pipe', 'w'], 2 => ['redirect', 1]], $pipes);
    echo "  user $uid ", fgets($pipes[1]);
    return [$process, $pipes];
}

function status_as(int $uid, string $binding): string {
    return preg_replace('/^\d+:/', '', daemon_request_as(["--reuid=$uid", '--regid=65534', '--clear-groups'], $binding,
                                                         '{"cmd":"getStatus"}'));
}

$public = daemon_public_dir();
$dir = daemon_dir();
$daemon = daemon_start(['--binding', "unix://$public/d.sock", '--data-dir', "$dir/data", '--socket-mode', '666',
                        '--allow-groups', '65534', '--max-clients', '8', '--max-clients-per-user', '2',
                        '--request-time-limit', '60']);
$manager = new YarlDeploymentManager($daemon['binding']);

echo "-- one user tries to take every place\n";
$holders = [hold(40001, $daemon['binding'], 8)];
echo '  user 40002: ', status_as(40002, $daemon['binding']), "\n";
echo '  user 40001 once more: ', status_as(40001, $daemon['binding']), "\n";

echo "-- three users hold all places but root's\n";
$holders[] = hold(40002, $daemon['binding'], 2);
$holders[] = hold(40003, $daemon['binding'], 2);
echo '  user 40004: ', status_as(40004, $daemon['binding']), "\n";
echo '  root: ', $manager->getStatus(), "\n";

echo "-- places come back when a user lets go\n";
[$process, $pipes] = array_shift($holders);
fclose($pipes[0]);
fclose($pipes[1]);
proc_close($process);
// The daemon sees the connections close in a moment.
for ($try = 0; ($answer = status_as(40004, $daemon['binding'])) !== '{"status":1}' && $try < 50; $try++) {
    usleep(100000);
}
echo '  user 40004: ', $answer, "\n";
foreach ($holders as [$process, $pipes]) {
    fclose($pipes[0]);
    fclose($pipes[1]);
    proc_close($process);
}

echo "-- the default is a quarter of --max-clients\n";
daemon_stop($daemon);
$daemon = daemon_start(['--binding', "unix://$public/d.sock", '--data-dir', "$dir/data", '--socket-mode', '666',
                        '--allow-groups', '65534', '--max-clients', '12', '--request-time-limit', '60']);
[$process, $pipes] = hold(40001, $daemon['binding'], 5);
echo '  user 40002: ', status_as(40002, $daemon['binding']), "\n";
fclose($pipes[0]);
fclose($pipes[1]);
proc_close($process);
?>
--EXPECT--
-- one user tries to take every place
  user 40001 holds 2, refused 6: {"status":0,"errorCode":3,"errorString":"The daemon is busy: user 40001 already has 2 connections; try again"}
  user 40002: {"status":1}
  user 40001 once more: {"status":0,"errorCode":3,"errorString":"The daemon is busy: user 40001 already has 2 connections; try again"}
-- three users hold all places but root's
  user 40002 holds 2, refused 0: 
  user 40003 holds 2, refused 0: 
  user 40004: {"status":0,"errorCode":3,"errorString":"The daemon is busy with 8 clients; try again"}
  root: 1
-- places come back when a user lets go
  user 40004: {"status":1}
-- the default is a quarter of --max-clients
  user 40001 holds 3, refused 2: {"status":0,"errorCode":3,"errorString":"The daemon is busy: user 40001 already has 3 connections; try again"}
  user 40002: {"status":1}
