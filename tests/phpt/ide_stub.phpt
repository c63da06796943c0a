--TEST--
The IDE stub declares what the module registers: classes, methods, parameters and constant values
--FILE--
<?php
// Reflects the project's classes and constants as comparable data; run here with the module
// and in a child that includes the IDE stub instead (-n: no module).
$describe = <<<'PHP'
function describe(): array {
    $classes = [];
    foreach (['YarlDeploymentManager', 'YarlDeploymentProduct', 'YarlDeploymentPackage',
              'YarlDeploymentApplication', 'YarlDeploymentException'] as $name) {
        $class = new ReflectionClass($name);
        $methods = [];
        foreach ($class->getMethods() as $method) {
            if ($method->getDeclaringClass()->getName() !== $name) continue;
            $methods[$method->getName()] = array_map(fn($p) => [$p->getName(), $p->isOptional(),
                $p->isVariadic(), (string) $p->getType()], $method->getParameters());
        }
        ksort($methods);
        $classes[$name] = [$class->getParentClass() ? $class->getParentClass()->getName() : null,
                           $class->getConstants(), $methods];
    }
    $constants = [];
    foreach (get_defined_constants() as $constant => $value) {
        if (str_starts_with($constant, 'YD_')) $constants[$constant] = $value;
    }
    return [$classes, $constants];
}
PHP;
eval($describe);
$stub = getenv('YARL_BUILD_DIR') . '/packaging/yarl_deployment.php';
$child = escapeshellarg(PHP_BINARY) . ' -n -r ' . escapeshellarg($describe
    . ' include $argv[1]; echo serialize(describe());') . ' ' . escapeshellarg($stub);
$fromStub = unserialize(shell_exec($child));
$fromModule = describe();
var_dump($fromStub === $fromModule);
if ($fromStub !== $fromModule) var_dump($fromStub, $fromModule);
echo count($fromModule[1]), " constants, ", count($fromModule[0]['YarlDeploymentManager'][2]), " manager methods\n";

// Real values in place of gen_stub's UNKNOWN, and @throws where the module raises.
$text = file_get_contents($stub);
var_dump(str_contains($text, '= UNKNOWN'), str_contains($text, '@cvalue'),
         substr_count($text, '@throws YarlDeploymentException') > 0);
echo shell_exec(escapeshellarg(PHP_BINARY) . ' -n -l ' . escapeshellarg($stub) . ' 2>&1 | sed "s|/.*/||"');
?>
--EXPECT--
bool(true)
10 constants, 11 manager methods
bool(false)
bool(false)
bool(true)
No syntax errors detected in yarl_deployment.php
