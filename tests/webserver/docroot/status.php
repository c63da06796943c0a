<?php
// The daemon as the workers see it: its status and the products it serves.
header('Content-Type: application/json');
$manager = new YarlDeploymentManager();
$products = [];
foreach ($manager->getProducts() as $baseUrl => $product) {
    $products[$baseUrl] = array_keys($product->getApplications());
}
echo json_encode(['status' => $manager->getStatus(), 'products' => $products, 'user' => get_current_user_name()]), "\n";

function get_current_user_name(): string
{
    // The worker's effective user, not the script owner that get_current_user() gives.
    $status = @file_get_contents('/proc/self/status');
    return preg_match('/^Uid:\s+\d+\s+(\d+)/m', (string) $status, $m) ? $m[1] : '?';
}
