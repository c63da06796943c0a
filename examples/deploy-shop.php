<?php
// The main job's scenario: inspects the example package, deploys its first version, then
// a second one, and rolls back to the first, printing each step. The package's scripts run
// on the daemon's side: staging writes the shop's configuration from the answers, and the
// activations ask for the run-once scripts, which create the shop's database schema.
//
//   php -d extension=yarl_deployment.so deploy-shop.php shop-1.0.zip shop-1.1.zip [binding]
//
// Without a binding the manager uses the module's default, "unix://yarl_deployment.sock"
// in the directory that "yarl.temp_dir" names: where the daemon listens when it reads the
// same configuration.

if ($argc < 3) {
    fwrite(STDERR, "Usage: php deploy-shop.php PACKAGE-1.0.zip PACKAGE-1.1.zip [BINDING]\n");
    exit(2);
}
[, $firstPackage, $secondPackage] = $argv;
$binding = $argv[3] ?? '';

const BASE_URL = '/shop';
const STATUS_NAMES = [
    YarlDeploymentApplication::STATUS_STAGED => 'staged',
    YarlDeploymentApplication::STATUS_ACTIVE => 'active',
    YarlDeploymentApplication::STATUS_INACTIVE => 'inactive',
];

function step(string $title): void
{
    echo "\n== $title\n";
}

function indented(string $text): string
{
    return '    ' . str_replace("\n", "\n    ", rtrim($text)) . "\n";
}

// The form description as fields: name => [label, type, required, default, options].
function formFields(array $lines): array
{
    $fields = [];
    foreach ($lines as $line) {
        if (preg_match('/^elements\.(\w+)\.(type|options\.label|options\.required|options\.value)=(.*)$/', $line, $m)) {
            $fields[$m[1]][$m[2]] = trim($m[3], '"');
        } elseif (preg_match('/^elements\.(\w+)\.options\.multiOptions\.[^=]+="(.*)"$/', $line, $m)) {
            $fields[$m[1]]['options'][] = $m[2];
        }
    }
    return $fields;
}

// The user's answers to the form: what the user typed, else the field's default.
function answerForm(array $fields, array $typed): array
{
    $answers = [];
    foreach ($fields as $name => $field) {
        $answers[$name] = $typed[$name] ?? $field['options.value'] ?? '';
    }
    return $answers;
}

function inspect(YarlDeploymentPackage $package): array
{
    $package->validate();
    $info = $package->getInfo();
    echo "Package:       ", $package->getPath(), "\n";
    echo "Application:   {$info['name']}\n";
    echo "Version:       {$info['version']}\n";
    echo "Icon:          ", $info['icon'] === '' ? 'none' : strlen($info['icon']) . ' bytes', "\n";
    echo "EULA:\n", indented($info['eulaContent']);
    echo "Prerequisites:\n", indented($package->getPrerequisites());
    $fields = formFields($package->getRequiredParams());
    echo "Form:\n";
    foreach ($fields as $name => $field) {
        printf("    %-15s %-9s %-8s %s%s\n", $name, $field['type'],
            ($field['options.required'] ?? 'false') === 'true' ? 'required' : 'optional',
            isset($field['options.value']) && $field['options.value'] !== '' ? "default \"{$field['options.value']}\"" : '',
            isset($field['options']) ? ' (' . implode(', ', $field['options']) . ')' : '');
    }
    return $fields;
}

function stage(YarlDeploymentManager $manager, YarlDeploymentPackage $package, array $userParams): YarlDeploymentApplication
{
    $application = $manager->stage($package, ['baseUrl' => BASE_URL], $userParams);
    echo "Staged ", $application->getId(), ' (', STATUS_NAMES[$application->getStatus()], ")\n";
    return $application;
}

function listProducts(YarlDeploymentManager $manager): void
{
    foreach ($manager->getProducts() as $baseUrl => $product) {
        echo "$baseUrl  \"", $product->getName(), "\"\n";
        $applications = $product->getApplications();
        ksort($applications);
        foreach ($applications as $id => $application) {
            printf("    %-12s %-9s changed %s\n", $id, STATUS_NAMES[$application->getStatus()] ?? $application->getStatus(),
                date('Y-m-d H:i:s', $application->getLastUpdatedTime()));
        }
    }
}

try {
    $manager = new YarlDeploymentManager($binding);
    step('Daemon');
    echo 'Status: ', $manager->getStatus() === YD_STATUS_ON ? 'on' : 'off', "\n";

    step('Inspect the first package');
    $first = new YarlDeploymentPackage($firstPackage);
    $fields = inspect($first);
    $userParams = answerForm($fields, ['admin_email' => 'admin@example.com', 'admin_password' => 'changeme']);
    echo "Answers:       ", implode(', ', array_map(fn($name, $value) => $name === 'admin_password' ? "$name=***" : "$name=$value",
        array_keys($userParams), $userParams)), "\n";

    step('Stage and activate it at ' . BASE_URL . ', with its run-once scripts');
    $application = stage($manager, $first, $userParams);
    $manager->activate($application->getId(), true);
    echo "Activated ", $application->getId(), "\n";

    step('Products');
    listProducts($manager);

    step('Stage and activate the second package');
    $second = new YarlDeploymentPackage($secondPackage);
    echo "Version:       ", $second->getInfo()['version'], "\n";
    $application = stage($manager, $second, $userParams);
    $manager->activate($application->getId(), true);
    echo "Activated ", $application->getId(), "\n";

    step('Products');
    listProducts($manager);

    step('Roll ' . BASE_URL . ' back');
    $manager->rollback(BASE_URL);
    $active = array_filter($manager->getProductById(BASE_URL)->getApplications(),
        fn($a) => $a->getStatus() === YarlDeploymentApplication::STATUS_ACTIVE);
    echo "Active again:  ", implode(', ', array_keys($active)), "\n";

    step('Products');
    listProducts($manager);
} catch (YarlDeploymentException $e) {
    fwrite(STDERR, 'Deployment failed (code ' . $e->getCode() . '): ' . $e->getMessage() . "\n");
    exit(1);
}
