--TEST--
Deployment daemon: a package's stage, run-once and activate scripts through the module, their log, and a crash while one runs
--FILE--
<?php
require __DIR__ . '/include/daemon.inc';

$dir = daemon_dir();
$arguments = array_merge(daemon_arguments_for_scripts(), ['--script-time-limit', '20']);
// Where the scripts leave notes.
mkdir("$dir/notes", 0777);
chmod("$dir/notes", 0777);

// A package of Shop whose scripts/ holds these executable scripts.
function scripted_package(string $version, array $scripts): YarlDeploymentPackage
{
    global $dir;
    $source = package_work_dir() . "/src/shop-$version";
    $files = [
        'package_descriptor.xml' => "<package_descriptor><name>Shop</name><version><release>$version</release></version></package_descriptor>",
        'data/index.php' => "<?php echo 'Shop $version';\n",
    ];
    foreach ($scripts as $name => $contents) {
        $files["scripts/$name"] = str_replace('NOTES', "$dir/notes", $contents);
    }
    foreach ($files as $path => $contents) {
        @mkdir(dirname("$source/$path"), 0755, true);
        file_put_contents("$source/$path", $contents);
        chmod("$source/$path", 0755);
    }
    return new YarlDeploymentPackage(zip_tree($source, package_work_dir() . "/shop-$version.zip"));
}

function attempt(string $what, callable $call): void {
    try {
        $result = var_export($call(), true);
    } catch (YarlDeploymentException $e) {
        $result = 'code ' . $e->getCode() . ': ' . $e->getMessage();
    }
    echo "$what: $result\n";
}

echo "-- the script user must not be root\n";
$refused = daemon_launch(array_merge($arguments, ['--script-user', 'root']));
echo $refused['status'], ' ', $refused['errors'], "\n";

$daemon = daemon_start($arguments);
$manager = new YarlDeploymentManager($daemon['binding']);
$password = 'pa$$w0rd;`id` "quoted"';
$good = scripted_package('1.0', [
    'stage' => "#!/bin/sh\ncp \"\$YARL_PARAMS_FILE\" config.json\necho \"configured \$YARL_BASE_URL@\$YARL_VERSION\"\n",
    'run-once.php' => "<?php\nfile_put_contents('NOTES/migrations', getenv('YARL_VERSION') . \"\\n\", FILE_APPEND);\necho \"schema created\\n\";\n",
    'activate' => "#!/bin/sh\necho \"switching from '\$YARL_PREVIOUS_VERSION' to \$YARL_VERSION\"\n",
]);
$failing = scripted_package('1.1', [
    'activate' => "#!/bin/sh\necho 'warming the cache'\necho 'cannot reach the cache' >&2\nexit 4\n",
]);

echo "-- stage and activate with the run-once scripts, twice\n";
echo $manager->stage($good, ['baseUrl' => '/shop'], ['admin_password' => $password])->getId(), "\n";
echo json_decode(file_get_contents("$dir/apps/shop/1.0/config.json"), true)['admin_password'] === $password ? "config written\n" : "config wrong\n";
attempt('activate /shop@1.0 with run-once', fn() => $manager->activate('/shop@1.0', true));
attempt('activate /shop@1.0 with run-once again', fn() => $manager->activate('/shop@1.0', true));
echo 'run-once ran for: ', str_replace("\n", ' ', file_get_contents("$dir/notes/migrations")), "\n";

echo "-- a failing activate script switches nothing\n";
echo $manager->stage($failing, ['baseUrl' => '/shop'], [])->getId(), "\n";
attempt('activate /shop@1.1', fn() => $manager->activate('/shop@1.1', true));
echo daemon_versions($manager->getProductById('/shop')), ', current -> ', readlink("$dir/apps/shop/current"), "\n";

echo "-- the log\n";
$log = file_get_contents("$dir/data/deployment_daemon.log");
foreach (explode("\n", $log) as $line) {
    if (str_contains($line, ' says: ')) {
        echo preg_replace('/^\[\S+ [\d.]+ [\d:]+ /', '[', $line), "\n";
    }
}
echo 'password in the log: ', var_export(str_contains($log, 'w0rd'), true), "\n";

echo "-- a script that prints a lot: the log keeps its last 64 KB, escaped\n";
$chatty = scripted_package('3.0', ['stage' => "#!/bin/sh\nseq 1 100000\nprintf 'bell \\a tab \\t back\\\\slash\\n'\n"]);
echo $manager->stage($chatty, ['baseUrl' => '/chatty'], [])->getId(), "\n";
$lines = array_values(array_filter(file("$dir/data/deployment_daemon.log"), fn($line) => str_contains($line, '/chatty@3.0')));
$said = array_filter($lines, fn($line) => str_contains($line, ' says: '));
echo count($said) < 65536 / 6 ? 'bounded' : 'unbounded', ', first: ', preg_replace('/^.*\] /', '', $lines[1]);
echo 'last: ', preg_replace('/^.*\] /', '', end($said));

echo "-- kill -9 while a stage script runs\n";
$slow = scripted_package('2.0', ['stage' => "#!/bin/sh\necho \$\$ > NOTES/slow.pid\nsleep 60\n"]);
$payload = json_encode(['cmd' => 'stage', 'packagePath' => $slow->getPath(), 'yarlParams' => ['baseUrl' => '/slow'], 'userParams' => new stdClass()]);
$client = stream_socket_client($daemon['binding']);
fwrite($client, strlen($payload) . ':' . $payload);
for ($i = 0; $i < 200 && !file_exists("$dir/notes/slow.pid"); $i++) {
    usleep(50000);
}
$pid = (int) file_get_contents("$dir/notes/slow.pid");
echo 'script running: ', var_export(file_exists("/proc/$pid"), true), ', files in place: ', var_export(is_dir("$dir/apps/slow/2.0"), true), "\n";
proc_terminate($daemon['process'], 9);
proc_close($daemon['process']);
daemon_running($daemon, true);
fclose($client);
$daemon = daemon_start($arguments);
$state = @file_get_contents("/proc/$pid/stat");
echo 'script after the restart: ', $state === false || explode(' ', substr($state, strrpos($state, ')') + 2))[0] === 'Z' ? 'gone' : 'running', "\n";
attempt('getProductById /slow', fn() => $manager->getProductById('/slow'));
echo 'files of /slow: ', var_export(file_exists("$dir/apps/slow"), true), "\n";
echo implode(' ', array_keys($manager->getProducts())), "\n";
?>
--EXPECTF--
-- the script user must not be root
1 yarl-deployment-daemon: The script user must be an ordinary user, not root
-- stage and activate with the run-once scripts, twice
/shop@1.0
config written
activate /shop@1.0 with run-once: true
activate /shop@1.0 with run-once again: true
run-once ran for: 1.0 
-- a failing activate script switches nothing
/shop@1.1
[%s ERROR] The script scripts/activate of /shop@1.1 failed with exit status 4. Its last output:
warming the cache
cannot reach the cache%w
activate /shop@1.1: code 3: The script scripts/activate of /shop@1.1 failed with exit status 4. Its last output:
warming the cache
cannot reach the cache
1.0=1 1.1=0, current -> 1.0
-- the log
[NOTICE] scripts/stage of /shop@1.0 says: configured /shop@1.0 
[NOTICE] scripts/run-once.php of /shop@1.0 says: schema created 
[NOTICE] scripts/activate of /shop@1.0 says: switching from '' to 1.0 
[NOTICE] scripts/activate of /shop@1.1 says: warming the cache 
[NOTICE] scripts/activate of /shop@1.1 says: cannot reach the cache 
password in the log: false
-- a script that prints a lot: the log keeps its last 64 KB, escaped
/chatty@3.0
bounded, first: scripts/stage of /chatty@3.0 printed %d bytes more than the log keeps; the last 65536 follow%w
last: scripts/stage of /chatty@3.0 says: bell \x07 tab \t back\\slash%w
-- kill -9 while a stage script runs
script running: true, files in place: true
script after the restart: gone
[%s ERROR] Unknown application /slow%w
getProductById /slow: code 2: Unknown application /slow
files of /slow: false
/chatty /shop
