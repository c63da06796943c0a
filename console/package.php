<?php
declare(strict_types=1);

// Deploy a package, second step: what the uploaded package is (name, version, icon, EULA,
// prerequisites) and the form it asks for. Submitting stages it at the chosen base URL with
// the filled values and offers to activate it; the upload is removed once it is staged.
require __DIR__ . '/lib/bootstrap.php';

// A base URL to start from: /demo-shop for "Demo Shop".
function suggestedBaseUrl(string $name): string
{
    $slug = trim((string)preg_replace('/[^a-z0-9]+/', '-', strtolower($name)), '-');
    return '/' . ($slug === '' ? 'app' : $slug);
}

function textBlock(string $text, string $class): string
{
    return trim($text) === '' ? '<p class="none">None stated.</p>' : '<pre class="' . $class . '">' . h($text) . '</pre>';
}

function fieldError(array $errors, string $key): string
{
    return isset($errors[$key]) ? '<span class="field-error" id="' . $key . '-error">' . h($errors[$key]) . '</span>' : '';
}

function packageHtml(string $token, PackageSummary $summary, string $originalName): string
{
    return '<section class="package-head"><img class="icon" src="' . h(url('icon.php', ['upload' => $token]))
        . '" width="64" height="64" alt="Icon of ' . h($summary->name) . '">'
        . '<dl><dt>Name</dt><dd class="package-name">' . h($summary->name) . '</dd>'
        . '<dt>Version</dt><dd class="package-version">' . h($summary->version) . '</dd>'
        . '<dt>File</dt><dd>' . h($originalName) . '</dd></dl></section>'
        . '<h2>Licence agreement</h2>' . textBlock($summary->eula, 'eula')
        . '<h2>Prerequisites</h2>' . PrerequisiteList::html($summary->prerequisites);
}

// $errors: the console's own fields' messages by name; $fieldErrors: the package's fields'
// messages by their ids, which may be any text (also "eula").
function formHtml(string $token, PackageSummary $summary, DeploymentForm $form, array $input, array $errors, array $fieldErrors): string
{
    $eula = $summary->eula === '' ? '' : '<div class="field field-checkbox' . (isset($errors['eula']) ? ' invalid' : '') . '">'
        . '<label for="eula_accept">I accept the licence agreement <span class="required" title="required">*</span></label>'
        . '<input type="checkbox" id="eula_accept" name="eula_accept" value="1"' . ($input['eula'] ? ' checked' : '') . '>'
        . fieldError($errors, 'eula') . '</div>';
    $fields = $form->isEmptyForm() ? '<p class="none">The package asks for no parameters.</p>' : $form->html($input['values'], $fieldErrors);
    $summaryLine = $errors === [] && $fieldErrors === [] ? '' : '<p class="error" role="alert">Nothing was staged: correct the marked fields.</p>';
    return '<h2>Deployment</h2>' . $summaryLine . '<form method="post" action="package.php" class="deploy" novalidate>' . Csrf::field()
        . '<input type="hidden" name="upload" value="' . h($token) . '">'
        . '<div class="field' . (isset($errors['base_url']) ? ' invalid' : '') . '"><label for="base_url">Base URL'
        . ' <span class="required" title="required">*</span></label><input type="text" id="base_url" name="base_url" value="'
        . h($input['baseUrl']) . '" required><small class="help">Where the application answers, such as /shop.</small>'
        . fieldError($errors, 'base_url') . '</div>'
        . $fields . $eula
        . '<p class="buttons"><button type="submit" name="do" value="stage" class="primary">Stage</button> '
        . '<button type="submit" name="do" value="cancel">Cancel upload</button></p></form>';
}

// What the user asked for: the posted form, or the package's defaults before the first post.
function readInput(PackageSummary $summary, DeploymentForm $form): array
{
    if (!Page::isPost()) {
        return ['baseUrl' => suggestedBaseUrl($summary->name), 'values' => $form->values(null), 'eula' => false];
    }
    return ['baseUrl' => trim(Page::posted('base_url')), 'values' => $form->values($_POST), 'eula' => Page::posted('eula_accept') === '1'];
}

function consoleFieldErrors(PackageSummary $summary, array $input): array
{
    $errors = [];
    if ($input['baseUrl'] === '') {
        $errors['base_url'] = 'This field is required.';
    }
    if ($summary->eula !== '' && !$input['eula']) {
        $errors['eula'] = 'Accept the licence agreement to deploy the package.';
    }
    return $errors;
}

function stagedHtml(YarlDeploymentApplication $application): string
{
    return '<p>Version <strong>' . h($application->getVersion()) . '</strong> of ' . h($application->getProductId())
        . ' is staged: its files are in place, and the active version (if any) still serves.</p>'
        . '<form method="post" action="action.php" class="activate">' . Csrf::field()
        . '<input type="hidden" name="op" value="activate"><input type="hidden" name="id" value="' . h($application->getId()) . '">'
        . runOnceField()
        . '<button type="submit" class="primary">Activate ' . h($application->getId()) . ' now</button> '
        . '<a href="index.php">Later: back to the products</a></form>';
}

$token = Page::isPost() ? Page::posted('upload') : Page::query('upload');
$store = UploadStore::open();
$summary = $store->summary($token);
if (Page::isPost()) {
    Csrf::check();
    if (Page::posted('do') === 'cancel') {
        $store->discard($token);
        Page::redirect('deploy.php', 'The upload was removed.');
        return;
    }
}
$form = DeploymentForm::fromDescription($summary->formDescription);
$input = readInput($summary, $form);
$errors = Page::isPost() ? consoleFieldErrors($summary, $input) : [];
$fieldErrors = Page::isPost() ? $form->errors($input['values']) : [];
$failure = '';
if (Page::isPost() && $errors === [] && $fieldErrors === []) {
    $path = $store->packagePathOf($token);
    try {
        $application = (new YarlDeploymentManager())->stage(new YarlDeploymentPackage($path), ['baseUrl' => $input['baseUrl']], $input['values']);
        if (!$application instanceof YarlDeploymentApplication) {
            throw new ConsoleError('Not staged', 'The daemon gave no staged version back.', 502);
        }
        $store->discard($token);
        Page::send('Staged ' . $application->getId(), stagedHtml($application));
        return;
    } catch (YarlDeploymentException $stageFailure) {
        $failure = ErrorReport::of(UploadStore::naming($stageFailure, $path, $store->originalName($token)))->html();
    }
}
$title = 'Deploy ' . $summary->name . ' ' . $summary->version;
Page::send($title, $failure . packageHtml($token, $summary, $store->originalName($token))
    . formHtml($token, $summary, $form, $input, $errors, $fieldErrors), $errors === [] && $fieldErrors === [] ? 200 : 422);
