--TEST--
Deployment daemon: the main job's example script runs its whole scenario against the daemon
--FILE--
<?php
require __DIR__ . '/include/daemon.inc';

// The example package tree with the version written in, as scripts/main-job.sh does.
function example_package(string $version): string {
    $tree = getenv('YARL_SOURCE_DIR') . '/examples/shop-package';
    $files = [];
    foreach (tree_files($tree) as $file) {
        $files[$file] = str_replace('@VERSION@', $version, file_get_contents("$tree/$file"));
    }
    return build_package("shop-$version", $files);
}

$daemon = daemon_start();
$command = [getenv('TEST_PHP_EXECUTABLE'), '-n', '-d', 'extension=' . getenv('YARL_MODULE'),
            getenv('YARL_SOURCE_DIR') . '/examples/deploy-shop.php',
            example_package('1.0'), example_package('1.1'), $daemon['binding']];
$process = proc_open($command, [1 => ['pipe', 'w'], 2 => ['redirect', 1]], $pipes);
echo work_relative(stream_get_contents($pipes[1]));
fclose($pipes[1]);
echo 'exit status ', proc_close($process), "\n";
echo 'current -> ', readlink(daemon_dir() . '/data/apps/shop/current'), "\n";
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

== Stage and activate it at /shop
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
