--TEST--
YarlDeploymentManager: failures of stage, activate, rollback and remove
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/fakedaemon/fakedaemon.inc';

class FakePackage { function getPath() { return '/p.zip'; } }

function attempt(callable $call): void {
    try {
        var_dump($call());
    } catch (Throwable $e) {
        echo get_class($e), ' ', $e->getCode(), ': ', $e->getMessage(), "\n";
    }
}

$daemon = fake_daemon_start([[['frame' => '{"status":false,"errorCode":2,"errorString":"Unknown application \"/x\""}']]]);
$manager = new YarlDeploymentManager($daemon['binding']);

echo "-- the daemon's own error\n";
attempt(fn() => $manager->stage(new FakePackage, [], []));
attempt(fn() => $manager->activate('/x'));
attempt(fn() => $manager->rollback('/x'));
attempt(fn() => $manager->remove('/x'));
$sent = count(fake_daemon_requests($daemon));

echo "-- wrong arguments: no connection, or the opened one closed again\n";
attempt(fn() => $manager->stage(new FakePackage, []));
attempt(fn() => $manager->rollback());
attempt(fn() => $manager->activate());
var_dump(count(fake_daemon_requests($daemon)) - $sent);
attempt(fn() => $manager->rollback(['/x']));
attempt(fn() => $manager->stage(new FakePackage, 'not an array', []));
// the daemon records a connection once the client has closed it
for ($i = 0; $i < 100 && count(fake_daemon_requests($daemon)) < $sent + 2; $i++) usleep(20000);
var_dump(array_slice(fake_daemon_requests($daemon), $sent)); // two connections, nothing sent

echo "-- a first argument without getPath\n";
attempt(fn() => $manager->stage(new stdClass, [], []));
attempt(fn() => $manager->stage('/p.zip', [], []));
fake_daemon_stop($daemon);

echo "-- daemon stopped\n";
attempt(fn() => $manager->stage(new FakePackage, [], []));
attempt(fn() => $manager->activate('/x'));
attempt(fn() => $manager->rollback('/x'));
attempt(fn() => $manager->remove('/x'));
?>
--EXPECTF--
-- the daemon's own error
[%s ERROR] Unknown application "/x"%w
YarlDeploymentException 2: Unknown application "/x"
[%s ERROR] Unknown application "/x"%w
YarlDeploymentException 2: Unknown application "/x"
[%s ERROR] Unknown application "/x"%w
YarlDeploymentException 2: Unknown application "/x"
[%s ERROR] Unknown application "/x"%w
YarlDeploymentException 2: Unknown application "/x"
-- wrong arguments: no connection, or the opened one closed again
ArgumentCountError 0: YarlDeploymentManager::stage() expects at least 3 arguments, 2 given
ArgumentCountError 0: YarlDeploymentManager::rollback() expects exactly 1 argument, 0 given
ArgumentCountError 0: YarlDeploymentManager::activate() expects at least 1 argument, 0 given
int(0)
TypeError 0: YarlDeploymentManager::rollback(): Argument #1 ($productId) must be of type string, array given
TypeError 0: YarlDeploymentManager::stage(): Argument #2 ($yarlParams) must be of type array, string given
array(2) {
  [0]=>
  string(0) ""
  [1]=>
  string(0) ""
}
-- a first argument without getPath
[%s ERROR] Unable to call getPath() on a package object%w
bool(false)
[%s ERROR] Unable to call getPath() on a package object%w
bool(false)
-- daemon stopped
ERROR: %s
[%s ERROR] Unable to connect to Deployment Daemon at %s. %s%w
[%s ERROR] Unable to connect to Deployment Daemon at %s. %s%w
YarlDeploymentException 4: Unable to connect to Deployment Daemon at %s. %s
ERROR: %s
[%s ERROR] Unable to connect to Deployment Daemon at %s. %s%w
[%s ERROR] Unable to connect to Deployment Daemon at %s. %s%w
YarlDeploymentException 3: Unable to connect to Deployment Daemon at %s. %s
ERROR: %s
[%s ERROR] Unable to connect to Deployment Daemon at %s. %s%w
[%s ERROR] Unable to connect to Deployment Daemon at %s. %s%w
YarlDeploymentException 3: Unable to connect to Deployment Daemon at %s. %s
ERROR: %s
[%s ERROR] Unable to connect to Deployment Daemon at %s. %s%w
[%s ERROR] Unable to connect to Deployment Daemon at %s. %s%w
YarlDeploymentException 3: Unable to connect to Deployment Daemon at %s. %s
