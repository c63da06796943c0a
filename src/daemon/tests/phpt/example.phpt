--TEST--
Deployment daemon: the main job's example script runs its whole scenario against the daemon
--FILE--
<?php
require __DIR__ . '/include/daemon.inc';

// The example package tree with the version written in, as scripts/main-job.sh does; its
// scripts keep their permissions.
function example_package(string $version): string {
    $tree = getenv('YARL_SOURCE_DIR') . '/examples/shop-package';
    $source = package_work_dir() . "/src/shop-$version";
    foreach (tree_files($tree) as $file) {
        @mkdir(dirname("$source/$file"), 0755, true);
        file_put_contents("$source/$file", str_replace('@VERSION@', $version, file_get_contents("$tree/$file")));
        chmod("$source/$file", fileperms("$tree/$file") & 0777);
    }
    return zip_tree($source, package_work_dir() . "/shop-$version.zip");
}

$daemon = daemon_start(daemon_arguments_for_scripts());
$command = [getenv('TEST_PHP_EXECUTABLE'), '-n', '-d', 'extension=' . getenv('YARL_MODULE'),
            getenv('YARL_SOURCE_DIR') . '/examples/deploy-shop.php',
            example_package('1.0'), example_package('1.1'), $daemon['binding']];
$process = proc_open($command, [1 => ['pipe', 'w'], 2 => ['redirect', 1]], $pipes);
echo work_relative(stream_get_contents($pipes[1]));
fclose($pipes[1]);
echo 'exit status ', proc_close($process), "\n";
$apps = daemon_dir() . '/apps/shop';
echo 'current -> ', readlink("$apps/current"), "\n";
// What the package's scripts made: the configuration from the answers, the database
// schema, and their output in the daemon's log.
$config = require "$apps/current/config.php";
echo "config: {$config['title']} {$config['version']} {$config['admin_email']}, password ",
    password_verify('changeme', $config['admin_password_hash']) ? 'hashed' : 'wrong', "\n";
echo 'database: ', implode(' ', array_map(fn($file) => substr($file, strlen("$apps/")), glob("$apps/[0-9]*/var/*"))), "\n";
foreach (file(daemon_dir() . '/data/deployment_daemon.log') as $line) {
    if (str_contains($line, ' says: ')) {
        echo preg_replace('/^\[\S+ [\d.]+ [\d:]+ \S+\] /', '', $line);
    }
}
?>
--EXPECTF--
== Daemon
Status: on

== Inspect the first package
Package:       WORK/shop-1.0.zip
Application:   Demo Shop
Version:       1.0
Icon:          none
EULA:
    Demo Shop 1.0 - licence agreement
    
    This is an example application for the Yarl Deployment main job. You may use, copy
    and change it as you like. It comes without any warranty.
Prerequisites:
    <dependencies>
        <php version="8.2"/>
        <extension name="pdo_sqlite"/>
      </dependencies>
Form:
    shop_title      text      required default "Demo Shop"
    admin_email     text      required%w
    admin_password  password  required%w
    currency        select    optional default "EUR" (EUR, USD)
    newsletter      checkbox  optional default "0"
Answers:       shop_title=Demo Shop, admin_email=admin@example.com, admin_password=***, currency=EUR, newsletter=0

== Stage and activate it at /shop, with its run-once scripts
Staged /shop@1.0 (staged)
Activated /shop@1.0

== Products
/shop  "Demo Shop"
    /shop@1.0    active    changed %d-%d-%d %d:%d:%d

== Stage and activate the second package
Version:       1.1
Staged /shop@1.1 (staged)
Activated /shop@1.1

== Products
/shop  "Demo Shop"
    /shop@1.0    inactive  changed %d-%d-%d %d:%d:%d
    /shop@1.1    active    changed %d-%d-%d %d:%d:%d

== Roll /shop back
Active again:  /shop@1.0

== Products
/shop  "Demo Shop"
    /shop@1.0    active    changed %d-%d-%d %d:%d:%d
    /shop@1.1    inactive  changed %d-%d-%d %d:%d:%d
exit status 0
current -> 1.0
config: Demo Shop 1.0 admin@example.com, password hashed
database: 1.0/var/%s 1.1/var/%s
scripts/stage.php of /shop@1.0 says: Wrote config.php for "Demo Shop" 1.0 at /shop%w
scripts/run-once.php of /shop@1.0 says: %s%w
scripts/activate of /shop@1.0 says: Switching /shop from no version to 1.0%w
scripts/stage.php of /shop@1.1 says: Wrote config.php for "Demo Shop" 1.1 at /shop%w
scripts/run-once.php of /shop@1.1 says: %s%w
scripts/activate of /shop@1.1 says: Switching /shop from 1.0 to 1.1%w
scripts/activate of /shop@1.0 says: Switching /shop from 1.1 to 1.0
