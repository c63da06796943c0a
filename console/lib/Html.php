<?php
declare(strict_types=1);

// Every text that reaches a page (user input, package texts, daemon answers) goes through h().
function h(string $text): string
{
    return htmlspecialchars($text, ENT_QUOTES | ENT_SUBSTITUTE, 'UTF-8');
}

// A link to a page of the console with query arguments, relative so the console works from
// any folder of any document root.
function url(string $page, array $query = []): string
{
    return $query ? $page . '?' . http_build_query($query) : $page;
}

// The run-once choice of an activation form: the daemon then runs the version's run-once
// scripts (once per version) before it goes live.
function runOnceField(): string
{
    return '<p><input type="checkbox" id="run_once" name="run_once" value="1"> <label for="run_once">Run the run-once'
        . ' scripts (once per version, before it goes live)</label></p>';
}
