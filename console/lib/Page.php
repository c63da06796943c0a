<?php
declare(strict_types=1);

// The frame of every page: head, navigation, the message left by the previous action, and
// the error page that replaces PHP's own.
final class Page
{
    public static function send(string $title, string $body, int $status = 200): void
    {
        http_response_code($status);
        header('Content-Type: text/html; charset=UTF-8');
        header('Cache-Control: no-store');
        echo '<!DOCTYPE html><html lang="en"><head><meta charset="UTF-8">'
            . '<meta name="viewport" content="width=device-width, initial-scale=1">'
            . '<title>' . h($title) . ' · Yarl Deployment</title>'
            . '<link rel="stylesheet" href="assets/console.css"><script src="assets/console.js" defer></script></head>'
            . '<body><header><span class="brand">Yarl Deployment</span><nav>'
            . '<a href="index.php">Products</a> <a href="deploy.php">Deploy a package</a> <a href="fleet.php">Fleet</a></nav></header>'
            . '<main><h1>' . h($title) . '</h1>' . self::takeNotice() . $body . '</main></body></html>';
    }

    public static function sendError(Throwable $failure, ?string $title = null, string $body = ''): void
    {
        $report = ErrorReport::of($failure, $title);
        self::send($report->title, $report->html() . $body, $report->httpStatus);
    }

    // Redirects after a change, with a line for the next page to show.
    public static function redirect(string $page, string $notice): void
    {
        $_SESSION['notice'] = $notice;
        http_response_code(303);
        header('Location: ' . $page);
    }

    private static function takeNotice(): string
    {
        $notice = $_SESSION['notice'] ?? '';
        unset($_SESSION['notice']);
        return is_string($notice) && $notice !== '' ? '<p class="notice" role="status">' . h($notice) . '</p>' : '';
    }

    public static function isPost(): bool
    {
        return ($_SERVER['REQUEST_METHOD'] ?? 'GET') === 'POST';
    }

    public static function query(string $name): string
    {
        $value = $_GET[$name] ?? '';
        return is_string($value) ? $value : '';
    }

    public static function posted(string $name): string
    {
        $value = $_POST[$name] ?? '';
        return is_string($value) ? $value : '';
    }
}
