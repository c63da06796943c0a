--TEST--
Deployment daemon: a damaged registry, or one without the rows of the installed applications, keeps the daemon from starting and changes nothing
--FILE--
<?php
require __DIR__ . '/include/daemon.inc';

// Every entry below the directory: a file by its contents' hash, a link by its target.
function snapshot(string $dir): array {
    $entries = [];
    $all = new RecursiveIteratorIterator(new RecursiveDirectoryIterator($dir, FilesystemIterator::SKIP_DOTS),
                                         RecursiveIteratorIterator::SELF_FIRST);
    foreach ($all as $path => $info) {
        $entries[substr($path, strlen($dir))] = is_link($path) ? 'link ' . readlink($path)
            : (is_dir($path) ? 'dir' : md5_file($path));
    }
    ksort($entries);
    return $entries;
}

function sqlite(string $registry, string $sql): void {
    exec('sqlite3 ' . escapeshellarg($registry) . ' ' . escapeshellarg($sql), $output, $status);
    if ($status !== 0) {
        throw new RuntimeException("sqlite3 failed on $sql");
    }
}

// Overwrites one page of the file with zeros, as a disk fault or a bad copy would.
function zero_page(string $registry, int $page): void {
    $file = fopen($registry, 'r+');
    fseek($file, ($page - 1) * 4096);
    fwrite($file, str_repeat("\0", 4096));
    fclose($file);
}

$dir = daemon_dir();
$pristine = "$dir/pristine";
$daemon = daemon_start(['--binding', "unix://$dir/d.sock", '--data-dir', $pristine]);
$manager = new YarlDeploymentManager($daemon['binding']);
foreach (['/a' => 'A', '/b' => 'B', '/apps/c' => 'C'] as $baseUrl => $name) {
    $manager->stage(new YarlDeploymentPackage(daemon_package($name, '1.0')), ['baseUrl' => $baseUrl], ['key' => 'secret']);
    $manager->activate("$baseUrl@1.0");
}
daemon_stop($daemon);

$cases = [
    'a zeroed page' => fn($registry) => zero_page($registry, 2),
    'a 0-byte file' => fn($registry) => file_put_contents($registry, ''),
    'no file' => fn($registry) => unlink($registry),
    'the versions table dropped' => fn($registry) => sqlite($registry, 'DROP TABLE APPLICATION_VERSION'),
    'the applications table dropped' => fn($registry) => sqlite($registry, 'DROP TABLE APPLICATIONS'),
    'the rows of /b deleted' => fn($registry) => sqlite($registry, "DELETE FROM APPLICATIONS WHERE base_url='/b'"),
    'a version row deleted' => fn($registry) => sqlite($registry, "DELETE FROM APPLICATION_VERSION WHERE id=1"),
    'an unknown folder' => fn($registry) => mkdir(dirname($registry) . '/apps/d/1.0', 0755, true),
];
foreach ($cases as $name => $damage) {
    $data = "$dir/case-" . count(glob("$dir/case-*"));
    exec('cp -a ' . escapeshellarg($pristine) . ' ' . escapeshellarg($data));
    $damage("$data/registry.db");
    $before = snapshot("$data/apps");
    $registryBefore = @md5_file("$data/registry.db");
    $result = daemon_launch(['--binding', "unix://$dir/d.sock", '--data-dir', $data]);
    $error = str_replace($data, 'DATA', trim($result['errors']));
    echo "$name: status {$result['status']}\n  $error\n";
    $log = file_get_contents("$data/deployment_daemon.log");
    echo '  in the log: ', str_contains(str_replace($data, 'DATA', $log), substr($error, strlen('yarl-deployment-daemon: '))) ? 'yes' : 'no',
         ', files ', snapshot("$data/apps") === $before && @md5_file("$data/registry.db") === $registryBefore ? 'untouched' : 'CHANGED',
         ', socket ', file_exists("$dir/d.sock") ? 'left' : 'none', "\n";
}

echo "-- a fresh data directory, and an empty registry without applications, start\n";
foreach (['fresh' => null, 'empty' => ''] as $name => $contents) {
    mkdir("$dir/$name");
    if ($contents !== null) {
        file_put_contents("$dir/$name/registry.db", $contents);
    }
    $daemon = daemon_start(['--binding', "unix://$dir/d.sock", '--data-dir', "$dir/$name"]);
    echo "$name: ", count((new YarlDeploymentManager($daemon['binding']))->getProducts()), " products\n";
    daemon_stop($daemon);
}
?>
--EXPECTF--
a zeroed page: status 1
  yarl-deployment-daemon: The registry DATA/registry.db is damaged: %s. The daemon does not start and has changed nothing. To recover, restore DATA/registry.db from a backup (see --backup), or move it and the application folders /a, /apps, /b in DATA/apps away to start with an empty registry
  in the log: yes, files untouched, socket none
a 0-byte file: status 1
  yarl-deployment-daemon: The registry DATA/registry.db is empty but the install directory DATA/apps holds applications. The daemon does not start and has changed nothing. To recover, restore DATA/registry.db from a backup (see --backup), or move it and the application folders /a, /apps, /b in DATA/apps away to start with an empty registry
  in the log: yes, files untouched, socket none
no file: status 1
  yarl-deployment-daemon: The registry DATA/registry.db is missing but the install directory DATA/apps holds applications. The daemon does not start and has changed nothing. To recover, restore DATA/registry.db from a backup (see --backup), or move it and the application folders /a, /apps, /b in DATA/apps away to start with an empty registry
  in the log: yes, files untouched, socket none
the versions table dropped: status 1
  yarl-deployment-daemon: The registry DATA/registry.db lacks the tables APPLICATION_VERSION. The daemon does not start and has changed nothing. To recover, restore DATA/registry.db from a backup (see --backup), or move it and the application folders /a, /apps, /b in DATA/apps away to start with an empty registry
  in the log: yes, files untouched, socket none
the applications table dropped: status 1
  yarl-deployment-daemon: The registry DATA/registry.db lacks the tables APPLICATIONS. The daemon does not start and has changed nothing. To recover, restore DATA/registry.db from a backup (see --backup), or move it and the application folders /a, /apps, /b in DATA/apps away to start with an empty registry
  in the log: yes, files untouched, socket none
the rows of /b deleted: status 1
  yarl-deployment-daemon: The registry DATA/registry.db has no rows for the application folders /b in DATA/apps. The daemon does not start and has changed nothing. To recover, restore DATA/registry.db from a backup (see --backup) that has their rows, or move the folders /b out of DATA/apps
  in the log: yes, files untouched, socket none
a version row deleted: status 1
  yarl-deployment-daemon: The registry DATA/registry.db has no rows for the version folders /a/1.0 in DATA/apps. The daemon does not start and has changed nothing. To recover, restore DATA/registry.db from a backup (see --backup) that has their rows, or move the folders /a/1.0 out of DATA/apps
  in the log: yes, files untouched, socket none
an unknown folder: status 1
  yarl-deployment-daemon: The registry DATA/registry.db has no rows for the application folders /d in DATA/apps. The daemon does not start and has changed nothing. To recover, restore DATA/registry.db from a backup (see --backup) that has their rows, or move the folders /d out of DATA/apps
  in the log: yes, files untouched, socket none
-- a fresh data directory, and an empty registry without applications, start
fresh: 0 products
empty: 0 products
