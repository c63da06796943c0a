--TEST--
Deployment daemon: texts with a NUL byte are refused by argument name instead of being cut; control characters reach the log escaped
--FILE--
<?php
require __DIR__ . '/include/daemon.inc';

function frame(string $payload): string { return strlen($payload) . ':' . $payload; }
function ask(array $daemon, array $request): string {
    $answer = json_decode(explode(':', daemon_exchange($daemon, frame(json_encode($request))), 2)[1], true);
    return $answer['status'] ? 'ok' : "{$answer['errorCode']} {$answer['errorString']}";
}

$daemon = daemon_start();
$manager = new YarlDeploymentManager($daemon['binding']);
$package = daemon_package('Nul', '1.0');
$manager->stage(new YarlDeploymentPackage($package), ['baseUrl' => '/nulphp'], []);

$stage = fn($path, $yarl, $user = []) => ['cmd' => 'stage', 'packagePath' => $path,
    'yarlParams' => (object) $yarl, 'userParams' => (object) $user];
$requests = [
    'package path' => $stage("$package\0.evil", ['baseUrl' => '/nultest']),
    'base URL' => $stage($package, ['baseUrl' => "/nultest\0/../../etc"]),
    'parameter name' => $stage($package, ['baseUrl' => '/nultest'], ["k\0hidden" => 'v']),
    'parameter value' => $stage($package, ['baseUrl' => '/nultest'], ['k' => "v\0secret"]),
    'remove' => ['cmd' => 'remove', 'productId' => "/nulphp\0/../../something-else"],
    'activate' => ['cmd' => 'activate', 'productId' => "/nulphp@1.0\0x", 'execRunOnceScripts' => 0],
    'command' => ['cmd' => "getStatus\0"],
];
foreach ($requests as $what => $request) {
    echo "$what: ", ask($daemon, $request), "\n";
}
echo 'products: ', implode(' ', array_keys($manager->getProducts())), ' ', daemon_versions($manager->getProductById('/nulphp')), "\n";

echo "-- a forged log line stays inside the line that logs it\n";
$forged = "/x\n[12.12.2026 10:00:00 NOTICE] Activated /forged\r\x1b[2K\u{2028}";
echo json_encode(ask($daemon, ['cmd' => 'activate', 'productId' => $forged, 'execRunOnceScripts' => 0])), "\n";
daemon_stop($daemon);
$log = file_get_contents(daemon_dir() . '/data/deployment_daemon.log');
var_dump(preg_match('/^\[[^\]]*\] Activated \/forged/m', $log), substr_count($log, "\x1b"), substr_count($log, "\u{2028}"));
preg_match('/Request activate failed: (Base URL .*)$/m', $log, $line);
echo $line[1], "\n";
?>
--EXPECTF--
package path: 2 Argument "packagePath" holds a NUL byte
base URL: 2 The value of "baseUrl" in yarlParams holds a NUL byte
parameter name: 2 A name in userParams holds a NUL byte (after "k")
parameter value: 2 The value of "k" in userParams holds a NUL byte
remove: 2 Argument "productId" holds a NUL byte
activate: 2 Argument "productId" holds a NUL byte
command: 2 Argument "cmd" holds a NUL byte
products: /nulphp 1.0=0
-- a forged log line stays inside the line that logs it
"2 Base URL \/x\n[12.12.2026 10:00:00 NOTICE] Activated \/forged\r\u001b[2K\u2028 is refused: %s"
int(0)
int(0)
int(0)
Base URL /x\n[12.12.2026 10:00:00 NOTICE] Activated /forged\r\x1b[2K\u2028 is refused: %s
