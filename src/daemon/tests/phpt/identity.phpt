--TEST--
Deployment daemon: a package file is opened with the client's rights, a refusal reads the same whether the file exists or not, and supplementary groups count
--FILE--
<?php
require __DIR__ . '/include/daemon.inc';

$public = daemon_public_dir();
$dir = daemon_dir();
$group = 1; // "daemon": nobody is not in it

// Packages: one everyone may read, one for root alone in a folder for root alone, one for
// the group.
copy(daemon_package('Shop', '1.0'), "$public/shop.zip");
chmod("$public/shop.zip", 0644);
mkdir("$public/private", 0700);
copy(daemon_package('Shop', '1.1'), "$public/private/secret.zip");
chmod("$public/private/secret.zip", 0600);
mkdir("$public/team", 0750);
chgrp("$public/team", $group);
copy(daemon_package('Shop', '1.2'), "$public/team/shop.zip");
chmod("$public/team/shop.zip", 0640);
chgrp("$public/team/shop.zip", $group);

$daemon = daemon_start(['--binding', "unix://$public/d.sock", '--data-dir', "$dir/data",
                        '--socket-mode', '666', '--socket-group', (string) $group, '--allow-users', 'nobody']);
$nobody = ['--reuid=65534', '--regid=65534', '--clear-groups'];
// A user without an account, allowed only through the socket's group held as a
// supplementary group.
$inGroup = ['--reuid=40001', '--regid=40001', "--groups=$group"];
$outsider = ['--reuid=40001', '--regid=40001', '--clear-groups'];

function stage_as(array $identity, string $binding, string $path, string $baseUrl): string {
    $answer = daemon_request_as($identity, $binding, daemon_stage_request($path, $baseUrl));
    return preg_replace('/^\d+:/', '', str_replace([$path, str_replace('/', '\/', $path)], 'PATH', $answer));
}

echo "-- nobody\n";
$cases = [
    'root-only file in a root-only folder' => "$public/private/secret.zip",
    'missing file in a root-only folder' => "$public/private/missing.zip",
    'missing file in an open folder' => "$public/missing.zip",
    '/etc/shadow' => '/etc/shadow',
    'group-readable file' => "$public/team/shop.zip",
];
$texts = [];
foreach ($cases as $name => $path) {
    $texts[$name] = stage_as($nobody, $daemon['binding'], $path, '/x');
    echo "$name: ", $texts[$name], "\n";
}
echo 'one text for all: ', count(array_unique($texts)) === 1 ? 'yes' : 'no', "\n";
echo 'readable file: ', substr(stage_as($nobody, $daemon['binding'], "$public/shop.zip", '/open'), 0, 12), "\n";

echo "-- a user with the socket's group as a supplementary group\n";
echo 'without the group: ', daemon_request_as($outsider, $daemon['binding'], '{"cmd":"getStatus"}'), "\n";
echo 'getStatus: ', daemon_request_as($inGroup, $daemon['binding'], '{"cmd":"getStatus"}'), "\n";
echo 'group-readable file: ', substr(stage_as($inGroup, $daemon['binding'], "$public/team/shop.zip", '/team'), 0, 12), "\n";
echo 'root-only file: ', stage_as($inGroup, $daemon['binding'], "$public/private/secret.zip", '/x'), "\n";

echo "-- root reads what root may\n";
$manager = new YarlDeploymentManager($daemon['binding']);
echo $manager->stage(new YarlDeploymentPackage("$public/private/secret.zip"), ['baseUrl' => '/root'], [])->getId(), "\n";
echo implode(' ', array_keys($manager->getProducts())), "\n";
?>
--EXPECTF--
-- nobody
root-only file in a root-only folder: {"status":0,"errorCode":8,"errorString":"Bad package PATH: Can't read package file PATH."}
missing file in a root-only folder: {"status":0,"errorCode":8,"errorString":"Bad package PATH: Can't read package file PATH."}
missing file in an open folder: {"status":0,"errorCode":8,"errorString":"Bad package PATH: Can't read package file PATH."}
/etc/shadow: {"status":0,"errorCode":8,"errorString":"Bad package PATH: Can't read package file PATH."}
group-readable file: {"status":0,"errorCode":8,"errorString":"Bad package PATH: Can't read package file PATH."}
one text for all: yes
readable file: {"status":1,
-- a user with the socket's group as a supplementary group
without the group: %d:{"status":0,"errorCode":3,"errorString":"Permission denied: user 40001 (group 40001) may not use this deployment daemon"}
getStatus: 12:{"status":1}
group-readable file: {"status":1,
root-only file: {"status":0,"errorCode":8,"errorString":"Bad package PATH: Can't read package file PATH."}
-- root reads what root may
/root@1.1
/open /root /team
