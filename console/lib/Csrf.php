<?php
declare(strict_types=1);

// One secret per session; every form that changes something carries it, and a POST without
// it changes nothing.
final class Csrf
{
    private const FIELD = 'csrf_token';

    public static function token(): string
    {
        if (!isset($_SESSION['csrf_token']) || !is_string($_SESSION['csrf_token'])) {
            $_SESSION['csrf_token'] = bin2hex(random_bytes(32));
        }
        return $_SESSION['csrf_token'];
    }

    public static function field(): string
    {
        return '<input type="hidden" name="' . self::FIELD . '" value="' . h(self::token()) . '">';
    }

    public static function check(): void
    {
        $sent = $_POST[self::FIELD] ?? '';
        if (!is_string($sent) || !hash_equals(self::token(), $sent)) {
            throw new ConsoleError('Form expired',
                'This form is out of date or did not come from this console. Reload the page and try again.', 400);
        }
    }
}
