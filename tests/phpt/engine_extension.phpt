--TEST--
Loaded as an engine extension the module registers the same way, without start-up warnings
--FILE--
<?php
$php = getenv('TEST_PHP_EXECUTABLE');
$module = getenv('YARL_MODULE');
$script = 'echo implode(",", [extension_loaded("Yarl Deployment") ? "loaded" : "missing",
    class_exists("YarlDeploymentManager") ? "class" : "no class", YD_ERROR_FILE_ERROR,
    ini_get("yarl_deployment.log_verbosity_level")]), "\n";';

foreach (['extension', 'zend_extension'] as $how) {
    $command = sprintf('%s -n -d display_startup_errors=1 -d %s=%s -d yarl_deployment.log_verbosity_level=10 -r %s 2>&1',
        escapeshellarg($php), $how, escapeshellarg($module), escapeshellarg($script));
    echo $how, ': ', shell_exec($command);
}

$info = shell_exec(sprintf('%s -n -d zend_extension=%s -i 2>&1', escapeshellarg($php), escapeshellarg($module)));
var_dump(str_contains($info, "with Yarl Deployment v4.0"), str_contains($info, "Log verbosity => 2"));

$reflection = shell_exec(sprintf('%s -n -d display_startup_errors=1 -d extension=%s --re %s 2>&1',
    escapeshellarg($php), escapeshellarg($module), escapeshellarg('Yarl Deployment')));
var_dump(str_contains($reflection, 'Class [ <internal:Yarl Deployment> class YarlDeploymentManager'),
    stripos($reflection, 'warning') === false, stripos($reflection, 'arginfo') === false);
?>
--EXPECT--
extension: loaded,class,8,10
zend_extension: loaded,class,8,10
bool(true)
bool(true)
bool(true)
bool(true)
bool(true)
