<?php
declare(strict_types=1);

// Deploy a package, first step: the upload. A readable package leads on to its own page
// (package.php); anything else is removed at once and its reason shown.
require __DIR__ . '/lib/bootstrap.php';

function uploadForm(): string
{
    $limit = UploadStore::limitBytes();
    return '<form method="post" action="deploy.php" enctype="multipart/form-data" class="upload">' . Csrf::field()
        . '<input type="hidden" name="MAX_FILE_SIZE" value="' . $limit . '">'
        . '<div class="field"><label for="package">Package file (zip)</label>'
        . '<input type="file" id="package" name="package" accept=".zip,application/zip">'
        . '<small class="help">Up to ' . h(UploadStore::limitText()) . '.</small></div>'
        . '<button type="submit" class="primary">Upload</button></form>';
}

// A request larger than post_max_size arrives without any field, the CSRF token included.
function tooLargeForPhp(): bool
{
    return $_POST === [] && $_FILES === [] && (int)($_SERVER['CONTENT_LENGTH'] ?? 0) > 0;
}

if (!Page::isPost()) {
    UploadStore::open();
    Page::send('Deploy a package', uploadForm());
    return;
}
try {
    if (tooLargeForPhp()) {
        throw new ConsoleError('Upload failed', 'The file is larger than the limit of ' . UploadStore::limitText() . '.', 413);
    }
    Csrf::check();
    $token = UploadStore::open()->receive($_FILES['package'] ?? null);
} catch (YarlDeploymentException $failure) {
    Page::sendError($failure, 'Not a package', uploadForm());
    return;
} catch (ConsoleError $failure) {
    Page::sendError($failure, null, uploadForm());
    return;
}
http_response_code(303);
header('Location: ' . url('package.php', ['upload' => $token]));
