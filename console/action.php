<?php
declare(strict_types=1);

// Activate a version, roll an application back, or remove it: asked first (GET shows what
// will happen), done on the confirming POST, which carries the CSRF token. Activating may
// also run the version's run-once scripts; a failing package script fails the action with
// the daemon's message, which names the script and shows its last output.
require __DIR__ . '/lib/bootstrap.php';

const OPERATIONS = [
    'activate' => ['Activate', 'Make version %s the live one?', 'Activated %s.'],
    'rollback' => ['Roll back', 'Return %s to the version that was active before the current one?', 'Rolled %s back.'],
    'remove' => ['Remove', 'Remove %s with all its versions and files? This cannot be undone.', 'Removed %s.'],
];

function run(string $operation, string $id): void
{
    $manager = new YarlDeploymentManager();
    match ($operation) {
        'activate' => $manager->activate($id, Page::posted('run_once') === '1'),
        'rollback' => $manager->rollback($id),
        'remove' => $manager->remove($id),
    };
}

function confirmation(string $operation, string $id): string
{
    [$verb, $question] = OPERATIONS[$operation];
    return '<form method="post" action="action.php" class="confirm">' . Csrf::field()
        . '<input type="hidden" name="op" value="' . h($operation) . '"><input type="hidden" name="id" value="' . h($id) . '">'
        . '<p>' . sprintf(h($question), '<code>' . h($id) . '</code>') . '</p>'
        . ($operation === 'activate' ? runOnceField() : '')
        . '<button type="submit" class="primary">' . h("Yes, $verb") . '</button> <a href="index.php">Cancel</a></form>';
}

$operation = Page::isPost() ? Page::posted('op') : Page::query('op');
$id = Page::isPost() ? Page::posted('id') : Page::query('id');
if (!isset(OPERATIONS[$operation]) || $id === '') {
    throw new ConsoleError('Unknown action', 'The console has no such action.', 404);
}
// The module sends an id to the daemon between quotes as it is: a quote or backslash would
// change the request itself.
if (preg_match('/["\\\\\x00-\x1f\x7f]/', $id)) {
    throw new ConsoleError('Refused', 'An id may hold no quotes, backslashes or control characters.', 400);
}
if (!Page::isPost()) {
    Page::send(OPERATIONS[$operation][0] . ' ' . $id, confirmation($operation, $id));
    return;
}
Csrf::check();
try {
    run($operation, $id);
} catch (YarlDeploymentException $failure) {
    Page::sendError($failure, null, '<p><a href="index.php">Back to the products</a></p>');
    return;
}
Page::redirect('index.php', sprintf(OPERATIONS[$operation][2], $id));
