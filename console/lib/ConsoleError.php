<?php
declare(strict_types=1);

// A failure the console itself detects (an expired form, a missing upload), shown to the
// user with a title and an HTTP status.
final class ConsoleError extends RuntimeException
{
    public function __construct(private string $title, string $message, private int $httpStatus = 400)
    {
        parent::__construct($message);
    }

    public function getTitle(): string
    {
        return $this->title;
    }

    public function getHttpStatus(): int
    {
        return $this->httpStatus;
    }
}
