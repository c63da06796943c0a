--TEST--
Deployment daemon: --backup writes a consistent, private copy of the registry while a daemon works on it, and a daemon starts from that copy
--FILE--
<?php
require __DIR__ . '/include/daemon.inc';

function backup(string $data, string $file): string {
    $process = proc_open([daemon_program(), '--data-dir', $data, '--backup', $file],
                         [1 => ['pipe', 'w'], 2 => ['redirect', 1]], $pipes);
    $output = stream_get_contents($pipes[1]);
    fclose($pipes[1]);
    return 'status ' . proc_close($process) . ($output === '' ? '' : ': ' . trim($output));
}

function products(YarlDeploymentManager $manager): string {
    $all = [];
    foreach ($manager->getProducts() as $baseUrl => $product) {
        $all[] = "$baseUrl " . daemon_versions($product);
    }
    return implode(', ', $all);
}

$dir = daemon_dir();
umask(0);
$daemon = daemon_start(['--binding', "unix://$dir/d.sock", '--data-dir', "$dir/data"]);
$manager = new YarlDeploymentManager($daemon['binding']);
$manager->stage(new YarlDeploymentPackage(daemon_package('Shop', '1.0')), ['baseUrl' => '/shop'], ['key' => 'secret']);
$manager->activate('/shop@1.0');

echo "-- backups while the daemon runs and stages\n";
$stages = proc_open([getenv('TEST_PHP_EXECUTABLE'), '-n', '-d', 'extension=' . getenv('YARL_MODULE'), '-r',
    '$m = new YarlDeploymentManager($argv[1]); foreach (range(1, 6) as $i) { $m->stage(new YarlDeploymentPackage($argv[2]), ["baseUrl" => "/blog$i"], []); }',
    $daemon['binding'], daemon_package('Blog', '2.0')], [1 => ['pipe', 'w'], 2 => ['redirect', 1]], $pipes);
for ($i = 0; $i < 3; $i++) {
    echo backup("$dir/data", "$dir/backup.db"), "\n";
}
echo stream_get_contents($pipes[1]);
proc_close($stages);
echo backup("$dir/data", "$dir/backup.db"), "\n";
clearstatcache();
printf("mode %o, companions: %s\n", fileperms("$dir/backup.db") & 0777, implode(' ', glob("$dir/backup.db?*")) ?: 'none');
$before = products($manager);
echo $before, "\n";

echo "-- a daemon starts from the copy\n";
daemon_stop($daemon);
mkdir("$dir/restored", 0700);
copy("$dir/backup.db", "$dir/restored/registry.db");
$daemon = daemon_start(['--binding', "unix://$dir/d.sock", '--data-dir', "$dir/restored", '--install-dir', "$dir/data/apps"]);
$manager = new YarlDeploymentManager($daemon['binding']);
echo products($manager) === $before ? 'the same products' : 'other products: ' . products($manager), "\n";
echo 'current -> ', readlink("$dir/data/apps/shop/current"), "\n";

echo "-- refusals\n";
echo str_replace($dir, 'DIR', backup("$dir/none", "$dir/none.db")), "\n";
mkdir("$dir/garbage");
file_put_contents("$dir/garbage/registry.db", str_repeat('x', 8192));
echo str_replace($dir, 'DIR', backup("$dir/garbage", "$dir/garbage.db")), "\n";
var_dump(file_exists("$dir/none.db"), file_exists("$dir/garbage.db"), glob("$dir/*.partial-*"));
?>
--EXPECTF--
-- backups while the daemon runs and stages
status 0
status 0
status 0
status 0
mode 600, companions: none
/blog1 2.0=0, /blog2 2.0=0, /blog3 2.0=0, /blog4 2.0=0, /blog5 2.0=0, /blog6 2.0=0, /shop 1.0=1
-- a daemon starts from the copy
the same products
current -> 1.0
-- refusals
status 1: yarl-deployment-daemon: There is no registry at DIR/none/registry.db to back up
status 1: yarl-deployment-daemon: Unable to copy the registry: %s
bool(false)
bool(false)
array(0) {
}
