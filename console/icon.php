<?php
declare(strict_types=1);

// The icon of an uploaded package, with its image type, or a placeholder when the package
// has none or its icon is no image a browser should show.
require __DIR__ . '/lib/bootstrap.php';

const PLACEHOLDER = '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">'
    . '<rect x="4" y="4" width="56" height="56" rx="8" fill="#e3e8ee" stroke="#9aa7b4" stroke-width="2"/>'
    . '<path d="M20 24l12-7 12 7v16l-12 7-12-7z" fill="none" stroke="#6b7a89" stroke-width="3"/></svg>';

try {
    $summary = UploadStore::open()->summary(Page::query('upload'));
    $type = $summary->iconType();
} catch (ConsoleError) {
    $type = null;
}
session_write_close();
header('Cache-Control: private, max-age=600');
if ($type === null) {
    header('Content-Type: image/svg+xml');
    echo PLACEHOLDER;
} else {
    header("Content-Type: $type");
    header('Content-Length: ' . strlen($summary->icon));
    echo $summary->icon;
}
