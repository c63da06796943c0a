--TEST--
open_basedir: a package outside it reads as unreadable, with the engine's warning, and stage() refuses it before connecting
--FILE--
<?php
require __DIR__ . '/include/packages.inc';
require getenv('YARL_SOURCE_DIR') . '/tests/phpt/include/child.inc';
require getenv('YARL_SOURCE_DIR') . '/tests/fakedaemon/fakedaemon.inc';

$work = package_work_dir();
$allowed = "$work/allowed";
mkdir($allowed);
copy(package_zip('full'), "$allowed/inside.zip");
$outside = package_zip('minimal');
symlink($outside, "$allowed/link-to-outside.zip");
$daemon = fake_daemon_start([[['frame' => '{"status":false,"errorCode":2,"errorString":"staged nothing"}']]]);

// The restricted script runs in a child whose open_basedir is the allowed directory (and the
// fake daemon's, whose socket the module reaches by itself).
file_put_contents("$allowed/script.php", <<<'PHP'
<?php
class FakePackage { function __construct(public string $path) {} function getPath() { return $this->path; } }
class ThrowingPackage { function getPath() { throw new RuntimeException('no path today'); } }
[$allowed, $outside, $binding] = array_slice($argv, 1);
$cases = ['inside' => "$allowed/inside.zip", 'outside' => $outside,
          'escaping with ..' => "$allowed/../minimal.zip", 'link to outside' => "$allowed/link-to-outside.zip"];
foreach ($cases as $name => $path) {
    echo "-- $name\n";
    $package = new YarlDeploymentPackage($path);
    echo "name: [", $package->getInfo()['name'], "] eula: ", strlen($package->getInfo()['eulaContent']), " bytes\n";
    try {
        var_dump($package->validate());
    } catch (YarlDeploymentException $e) {
        echo $e->getCode(), ': ', $e->getMessage(), "\n";
    }
    echo "stage: ";
    try {
        var_dump((new YarlDeploymentManager($binding))->stage(new FakePackage($path), ['baseUrl' => '/a'], []));
    } catch (YarlDeploymentException $e) {
        echo $e->getCode(), ': ', $e->getMessage(), "\n";
    }
}
echo "-- getPath throws\n";
try {
    (new YarlDeploymentManager($binding))->stage(new ThrowingPackage, [], []);
} catch (RuntimeException $e) {
    echo get_class($e), ': ', $e->getMessage(), "\n";
}
PHP);
$command = [getenv('TEST_PHP_EXECUTABLE'), '-n', '-d', 'extension=' . getenv('YARL_MODULE'), '-d', "open_basedir=$allowed:{$daemon['dir']}",
            "$allowed/script.php", $allowed, $outside, $daemon['binding']];
$process = proc_open($command, [1 => ['pipe', 'w'], 2 => ['redirect', 1]], $pipes);
$output = stream_get_contents($pipes[1]);
proc_close($process);
echo str_replace($daemon['dir'], 'DAEMON', work_relative(without_log_timestamps($output)));

// Only the package inside was handed to the daemon.
for ($i = 0; $i < 100 && count(fake_daemon_requests($daemon)) < 1; $i++) usleep(20000);
echo preg_replace('/^\d+:/m', 'N:', str_replace(trim(json_encode($work), '"'), 'WORK', implode("\n", fake_daemon_requests($daemon)))), "\n";
fake_daemon_stop($daemon);
?>
--EXPECTF--
-- inside
name: [Yarl Shop] eula: %d bytes
bool(true)
stage: [%s ERROR] staged nothing%w
2: staged nothing
-- outside

Warning: YarlDeploymentPackage::__construct(): open_basedir restriction in effect. File(WORK/minimal.zip) is not within the allowed path(s): (WORK/allowed:DAEMON) in WORK/allowed/script.php on line %d
[ERROR] Can't read package file WORK/minimal.zip: open_basedir restriction in effect.
name: [] eula: 0 bytes
[ERROR] Error reading package file WORK/minimal.zip. Can't read package file WORK/minimal.zip: open_basedir restriction in effect.
8: Error reading package file WORK/minimal.zip. Can't read package file WORK/minimal.zip: open_basedir restriction in effect.
stage: 
Warning: YarlDeploymentManager::stage(): open_basedir restriction in effect. File(WORK/minimal.zip) is not within the allowed path(s): (WORK/allowed:DAEMON) in WORK/allowed/script.php on line %d
[ERROR] Package file WORK/minimal.zip is outside the allowed paths of open_basedir
8: Package file WORK/minimal.zip is outside the allowed paths of open_basedir
-- escaping with ..

Warning: YarlDeploymentPackage::__construct(): open_basedir restriction in effect. File(WORK/allowed/../minimal.zip) is not within the allowed path(s): (WORK/allowed:DAEMON) in WORK/allowed/script.php on line %d
[ERROR] Can't read package file WORK/allowed/../minimal.zip: open_basedir restriction in effect.
name: [] eula: 0 bytes
[ERROR] Error reading package file WORK/allowed/../minimal.zip. Can't read package file WORK/allowed/../minimal.zip: open_basedir restriction in effect.
8: Error reading package file WORK/allowed/../minimal.zip. Can't read package file WORK/allowed/../minimal.zip: open_basedir restriction in effect.
stage: 
Warning: YarlDeploymentManager::stage(): open_basedir restriction in effect. File(WORK/allowed/../minimal.zip) is not within the allowed path(s): (WORK/allowed:DAEMON) in WORK/allowed/script.php on line %d
[ERROR] Package file WORK/allowed/../minimal.zip is outside the allowed paths of open_basedir
8: Package file WORK/allowed/../minimal.zip is outside the allowed paths of open_basedir
-- link to outside

Warning: YarlDeploymentPackage::__construct(): open_basedir restriction in effect. File(WORK/allowed/link-to-outside.zip) is not within the allowed path(s): (WORK/allowed:DAEMON) in WORK/allowed/script.php on line %d
[ERROR] Can't read package file WORK/allowed/link-to-outside.zip: open_basedir restriction in effect.
name: [] eula: 0 bytes
[ERROR] Error reading package file WORK/allowed/link-to-outside.zip. Can't read package file WORK/allowed/link-to-outside.zip: open_basedir restriction in effect.
8: Error reading package file WORK/allowed/link-to-outside.zip. Can't read package file WORK/allowed/link-to-outside.zip: open_basedir restriction in effect.
stage: 
Warning: YarlDeploymentManager::stage(): open_basedir restriction in effect. File(WORK/allowed/link-to-outside.zip) is not within the allowed path(s): (WORK/allowed:DAEMON) in WORK/allowed/script.php on line %d
[ERROR] Package file WORK/allowed/link-to-outside.zip is outside the allowed paths of open_basedir
8: Package file WORK/allowed/link-to-outside.zip is outside the allowed paths of open_basedir
-- getPath throws
RuntimeException: no path today
N:{"cmd":"stage","packagePath":"WORK\/allowed\/inside.zip","yarlParams":{"baseUrl":"\/a"},"userParams":{}}
