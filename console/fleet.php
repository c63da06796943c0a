<?php
declare(strict_types=1);

// Fleet: every node the daemon knows with the state of each application version on it. A
// daemon on its own shows one node, itself.
require __DIR__ . '/lib/bootstrap.php';
require_once __DIR__ . '/lib/FleetTable.php';

$manager = new YarlDeploymentManager();
try {
    $body = FleetTable::html($manager->getNodes());
} catch (YarlDeploymentException $failure) {
    $body = ErrorReport::of($failure)->html();
}
Page::send('Fleet', $body);
