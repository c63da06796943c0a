<?php
declare(strict_types=1);

// Products: the daemon's status and every installed application with its versions and the
// actions the daemon allows on them.
require __DIR__ . '/lib/bootstrap.php';

const STATUS_NAMES = [
    YarlDeploymentApplication::STATUS_STAGED => 'staged',
    YarlDeploymentApplication::STATUS_ACTIVE => 'active',
    YarlDeploymentApplication::STATUS_INACTIVE => 'inactive',
];

function statusHtml(YarlDeploymentManager $manager): string
{
    return $manager->getStatus() === YD_STATUS_ON
        ? '<p class="daemon on">Deployment daemon: <strong>running</strong></p>'
        : '<p class="daemon off">Deployment daemon: <strong>down</strong></p>';
}

function actionLink(string $operation, string $id, string $text): string
{
    return '<a class="action" href="' . h(url('action.php', ['op' => $operation, 'id' => $id])) . '">' . h($text) . '</a>';
}

// The time in UTC here; the browser's script shows it in the user's own form and zone.
function timeHtml(int $seconds): string
{
    return '<time datetime="' . gmdate('Y-m-d\TH:i:s\Z', $seconds) . '">' . gmdate('j M Y, H:i', $seconds) . ' UTC</time>';
}

function versionRow(YarlDeploymentApplication $version, bool $canRollBack): string
{
    $isActive = $version->getStatus() === YarlDeploymentApplication::STATUS_ACTIVE;
    $actions = $isActive
        ? ($canRollBack ? actionLink('rollback', $version->getProductId(), 'Roll back') : '')
        : actionLink('activate', $version->getId(), 'Activate');
    return '<tr class="version' . ($isActive ? ' active' : '') . '"><td></td><td></td>'
        . '<td class="version-number">' . h($version->getVersion()) . '</td>'
        . '<td class="status">' . ($isActive ? '<span class="badge">● active</span>' : h(STATUS_NAMES[$version->getStatus()] ?? (string)$version->getStatus())) . '</td>'
        . '<td>' . timeHtml($version->getLastUpdatedTime()) . '</td><td class="actions">' . $actions . '</td></tr>';
}

function productRows(YarlDeploymentProduct $product): string
{
    $versions = $product->getApplications();
    uasort($versions, fn($a, $b) => version_compare($b->getVersion(), $a->getVersion()));
    // Only the daemon knows which version was active before (after one roll back there may
    // be none): the product says whether a roll back will work.
    $canRollBack = $product->isRollbackable() === true;
    $rows = '<tr class="product"><th scope="rowgroup">' . h($product->getName()) . '</th>'
        . '<td class="base-url"><code>' . h($product->getBaseUrl()) . '</code></td><td colspan="3"></td>'
        . '<td class="actions">' . actionLink('remove', $product->getId(), 'Remove') . '</td></tr>';
    foreach ($versions as $version) {
        $rows .= versionRow($version, $canRollBack);
    }
    return $rows;
}

function productsHtml(array $products): string
{
    if ($products === []) {
        return '<p class="empty">No applications are installed. <a href="deploy.php">Deploy a package</a>.</p>';
    }
    ksort($products);
    $rows = implode('', array_map('productRows', $products));
    return '<table class="products"><thead><tr><th>Name</th><th>Base URL</th><th>Version</th><th>Status</th>'
        . '<th>Last change</th><th>Actions</th></tr></thead><tbody>' . $rows . '</tbody></table>';
}

$manager = new YarlDeploymentManager();
$status = statusHtml($manager);
try {
    $products = productsHtml($manager->getProducts());
} catch (YarlDeploymentException $failure) {
    $products = ErrorReport::of($failure)->html();
}
Page::send('Products', $status . $products);
