<?php
// The fleet demo's deployment: stages the example package through one node of the fleet,
// activates it, and shows the fleet's products and nodes as any node answers them.
//
//   php -d extension=yarl_deployment.so fleet-deploy.php PACKAGE.zip BINDING

if ($argc < 3) {
    fwrite(STDERR, "Usage: php fleet-deploy.php PACKAGE.zip BINDING\n");
    exit(2);
}
[, $packagePath, $binding] = $argv;

try {
    $package = new YarlDeploymentPackage($packagePath);
    ['name' => $name, 'version' => $version] = $package->getInfo();
    echo "== Staging $name $version at /shop through $binding\n";
    $manager = new YarlDeploymentManager($binding);
    $manager->stage($package, ['baseUrl' => '/shop'],
                    ['shop_title' => 'Fleet shop', 'admin_email' => 'admin@example.org',
                     'admin_password' => 'not-in-any-log']);
    echo "== Activating /shop@$version: every live node has staged it, then all switch\n";
    $manager->activate("/shop@$version");
    foreach ($manager->getProducts() as $baseUrl => $product) {
        foreach ($product->getApplications() as $id => $application) {
            echo "   product $id: status {$application->getStatus()}\n";
        }
    }
    echo "== Nodes\n";
    foreach ($manager->getNodes() as $node) {
        $versions = [];
        foreach ($node['versions'] as $id => $state) {
            $versions[] = "$id {$state['state']}";
        }
        printf("   %-8s live=%s heartbeat %ds ago: %s\n", $node['name'], $node['live'] ? 'yes' : 'no',
               $node['secondsSinceHeartbeat'], implode(', ', $versions));
    }
} catch (YarlDeploymentException $e) {
    fwrite(STDERR, "Deployment failed ({$e->getCode()}): {$e->getMessage()}\n");
    exit(1);
}
