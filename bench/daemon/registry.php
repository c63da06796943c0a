<?php
// Changes the reference daemon's registry through the module, for the daemon benchmarks.
//
//   php registry.php populate SOCKET PACKAGE FIRST LAST  stages PACKAGE at /app-FIRST … /app-LAST
//   php registry.php stage    SOCKET PACKAGE BASE_URL    stages PACKAGE at BASE_URL
//   php registry.php remove   SOCKET BASE_URL            removes the product at BASE_URL
//
// Fails (exit 1, the reason on standard error) when the daemon refuses.

[$mode, $socket] = array_slice($argv, 1, 2) + [null, null];
try {
    $manager = new YarlDeploymentManager("unix://$socket");
    switch ($mode) {
    case 'populate':
        $package = new YarlDeploymentPackage($argv[3]);
        for ($number = (int) $argv[4]; $number <= (int) $argv[5]; $number++)
            $manager->stage($package, ['baseUrl' => sprintf('/app-%05d', $number)], ['admin_email' => 'admin@example.com']);
        break;
    case 'stage':
        $manager->stage(new YarlDeploymentPackage($argv[3]), ['baseUrl' => $argv[4]], []);
        break;
    case 'remove':
        $manager->remove($argv[3]);
        break;
    default:
        throw new RuntimeException("unknown mode $mode");
    }
} catch (Throwable $e) {
    fwrite(STDERR, "registry.php $mode: " . $e->getMessage() . "\n");
    exit(1);
}
