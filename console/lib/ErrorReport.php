<?php
declare(strict_types=1);

// Turns any failure into what the user reads: a title, the error code's name and the text.
final class ErrorReport
{
    private const CODE_NAMES = [
        0 => 'YD_ERROR_NO_ERROR',
        1 => 'YD_ERROR_UNKNOWN',
        2 => 'YD_ERROR_INVALID_PARAMETER',
        3 => 'YD_ERROR_SERVER_ERR',
        4 => 'YD_ERROR_NETWORK_ERR',
        5 => 'YD_ERROR_TIMEOUT',
        7 => 'YD_ERROR_SCHEMA',
        8 => 'YD_ERROR_FILE_ERROR',
    ];

    private const TITLES = [
        0 => 'Failed',
        1 => 'Unexpected failure',
        2 => 'Refused',
        3 => 'Daemon failure',
        4 => 'Daemon unreachable',
        5 => 'Daemon timed out',
        7 => 'Malformed daemon answer',
        8 => 'Not a readable package',
    ];

    private function __construct(
        public readonly string $title,
        public readonly string $codeName,
        public readonly string $text,
        public readonly int $httpStatus,
    ) {
    }

    // $title replaces the code's own title where the page knows better what went wrong.
    public static function of(Throwable $failure, ?string $title = null): self
    {
        if ($failure instanceof YarlDeploymentException) {
            $code = (int)$failure->getCode();
            $name = self::CODE_NAMES[$code] ?? "code $code";
            if (self::isDaemonDown($code)) {
                // The module's text names the socket or address it tried: the server's
                // business, not the web user's.
                error_log('Deployment console: the deployment daemon is not reachable: ' . $failure->getMessage());
                return new self('Daemon down', $name, self::DAEMON_DOWN_TEXT, 200);
            }
            return new self($title ?? self::TITLES[$code] ?? 'Failed', $name, $failure->getMessage(), 200);
        }
        if ($failure instanceof ConsoleError) {
            return new self($title ?? $failure->getTitle(), '', $failure->getMessage(), $failure->getHttpStatus());
        }
        error_log('Deployment console: ' . $failure);
        return new self('Internal error', '', 'The console failed; the web server\'s error log has the details.', 500);
    }

    private const DAEMON_DOWN_TEXT = 'Nothing was done: the deployment daemon is not reachable. '
        . 'The web server\'s error log has the details.';

    // The daemon's connection failures all mean one thing to the user when it does not answer.
    private static function isDaemonDown(int $code): bool
    {
        return ($code === YD_ERROR_SERVER_ERR || $code === YD_ERROR_NETWORK_ERR) && !self::daemonAnswers();
    }

    private static function daemonAnswers(): bool
    {
        try {
            return (new YarlDeploymentManager())->getStatus() === YD_STATUS_ON;
        } catch (Throwable) {
            return false;
        }
    }

    public function html(): string
    {
        $code = $this->codeName === '' ? '' : ' <span class="code">' . h($this->codeName) . '</span>';
        $text = $this->text === '' ? 'No reason was given.' : $this->text;
        return '<div class="error" role="alert"><strong>' . h($this->title) . '</strong>' . $code
            . '<p>' . nl2br(h($text)) . '</p></div>';
    }
}
