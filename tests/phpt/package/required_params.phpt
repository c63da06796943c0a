--TEST--
YarlDeploymentPackage::getRequiredParams: the form description of the package's parameters, line for line
--FILE--
<?php
require __DIR__ . '/include/packages.inc';

$lines = (new YarlDeploymentPackage(package_zip('worked_example')))->getRequiredParams();
var_dump(array_keys($lines) === range(0, count($lines) - 1));
foreach ($lines as $line) {
    echo "[$line]\n";
}

// Every parameter type, in document order, each block followed by an empty line.
$lines = (new YarlDeploymentPackage(package_zip('full')))->getRequiredParams();
echo implode("\n", array_filter($lines, fn($line) => str_starts_with($line, ';') || $line === '')), "\n";

// No parameters, a comment among them, or no readable descriptor: no lines.
foreach (['minimal', 'comment_params', 'no_descriptor'] as $name) {
    $lines = (new YarlDeploymentPackage(package_zip($name)))->getRequiredParams();
    echo $name, ': ', json_encode($lines), "\n";
}
?>
--EXPECTF--
bool(true)
[; Database host]
[elements.db_host.options.label="Database host:"]
[elements.db_host.options.required=true]
[elements.db_host.options.value="localhost"]
[elements.db_host.type="text"]
[]
[; Edition]
[elements.edition.options.label="Edition:"]
[elements.edition.options.required=false]
[elements.edition.options.multiOptions.basic="basic"]
[elements.edition.options.multiOptions.full="full"]
[elements.edition.type="select"]
[]
; Database host

; Port

; Administrator e-mail

; Time zone

; Administrator password

; Edition

; Send newsletter

; Key

minimal: []
[%s ERROR] Unknown parameter type for  -%w
[%s ERROR] Unable to read deployment parameters from descriptor at package_descriptor.xml%w
comment_params: []
[%s ERROR] %s/no_descriptor.zip holds no package_descriptor.xml%w
no_descriptor: []
