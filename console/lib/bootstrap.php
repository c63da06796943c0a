<?php
declare(strict_types=1);

// Every page starts here. PHP's own error pages stay off: notices and warnings become
// exceptions, and any exception becomes the console's error page. The session carries the
// CSRF secret, the user's uploads and the message for the next page.
foreach (['Html', 'ConsoleError', 'ErrorReport', 'Csrf', 'PackageSummary', 'PrerequisiteList', 'UploadStore', 'DeploymentForm', 'Page'] as $file) {
    require_once __DIR__ . "/$file.php";
}

// A request larger than post_max_size makes PHP print its warning before any console code
// runs, whatever display_errors says here; held in the output buffer, it must not reach
// the page (scripts/console.sh keeps output_buffering on for that).
if (ob_get_level() > 0 && ob_get_length() > 0) {
    ob_clean();
}
ini_set('display_errors', '0');
ini_set('log_errors', '1');
// Notices and deprecations (session clean-up that may not list its folder, for one) go
// to the log only.
set_error_handler(function (int $severity, string $message, string $file, int $line): bool {
    if (!(error_reporting() & $severity) || ($severity & (E_NOTICE | E_USER_NOTICE | E_DEPRECATED | E_USER_DEPRECATED))) {
        return false;
    }
    throw new ErrorException($message, 0, $severity, $file, $line);
});
set_exception_handler(fn(Throwable $failure) => Page::sendError($failure));
// A fatal error (memory or time exhausted) ends the script without an exception.
register_shutdown_function(function (): void {
    $last = error_get_last();
    if ($last !== null && ($last['type'] & (E_ERROR | E_CORE_ERROR | E_COMPILE_ERROR)) && !headers_sent()) {
        Page::sendError(new ErrorException($last['message'], 0, $last['type'], $last['file'], $last['line']));
    }
});

// Packages and the daemon's answers may hold any text: nothing on a page may run as script
// or load from elsewhere.
header("Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
header('X-Content-Type-Options: nosniff');
header('Referrer-Policy: same-origin');

session_name('yarl_console');
try {
    session_start(['cookie_httponly' => true, 'cookie_samesite' => 'Strict', 'use_strict_mode' => true]);
} catch (ErrorException $failure) {
    throw new ConsoleError('No sessions', 'PHP cannot keep sessions here, so forms cannot be checked: '
        . $failure->getMessage(), 500);
}

if (!class_exists('YarlDeploymentManager')) {
    throw new ConsoleError('Module missing', 'The Yarl Deployment module is not loaded into this PHP.', 500);
}
