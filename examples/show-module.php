<?php
// Prints what the Yarl Deployment module registers in this PHP process.

ob_start();
phpinfo(INFO_MODULES);
$info = ob_get_clean();
$start = strpos($info, "Yarl Deployment\n");
echo substr($info, $start, strpos($info, "\n\n", $start + strlen("Yarl Deployment\n")) - $start), "\n\n";

$extension = new ReflectionExtension('Yarl Deployment');
echo "Classes:\n";
foreach ($extension->getClasses() as $class) {
    $parent = $class->getParentClass();
    echo '  ', $class->getName(), $parent ? ' extends ' . $parent->getName() : '', "\n";
    foreach ($class->getMethods() as $method) {
        if ($method->getDeclaringClass()->getName() === $class->getName()) {
            echo '    ', $method->getName(), "()\n";
        }
    }
}
echo "Constants:\n";
foreach ($extension->getConstants() as $name => $value) {
    echo "  $name = $value\n";
}
