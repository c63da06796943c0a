--TEST--
Start-up opens deployment_ext.log in the shared log directory, or logs to standard error without one
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/phpt/include/child.inc';

$dir = sys_get_temp_dir() . '/yarl-startup-' . bin2hex(random_bytes(4));
mkdir($dir);
$pid = 'echo getmypid(), "\n";';

echo "-- with yarl.log_dir\n";
$printed = run_php_child($pid, ['yarl.log_dir' => $dir, 'yarl_deployment.log_verbosity_level' => 3]);
$log = without_log_timestamps(file_get_contents("$dir/deployment_ext.log"));
echo $log === "[DBG1] Deployment extension loaded at pid {$printed}[DBG1] Deployment extension unloaded at pid {$printed}"
    ? "both lines in the file\n" : "unexpected log:\n$log";
echo $printed === trim($printed) . "\n" ? "nothing else printed\n" : "printed: $printed";
var_dump(str_starts_with(file_get_contents("$dir/deployment_ext.log"), '[YarlDeploymentExt '));

echo "-- the default verbosity writes no start-up line\n";
unlink("$dir/deployment_ext.log");
run_php_child('', ['yarl.log_dir' => $dir]);
var_dump(filesize("$dir/deployment_ext.log"));

echo "-- without yarl.log_dir\n";
$printed = run_php_child($pid, ['yarl_deployment.log_verbosity_level' => 3]);
echo str_replace(explode("\n", $printed)[1], 'PID', $printed);

echo "-- the command-line interpreter never rotates\n";
file_put_contents("$dir/deployment_ext.log", str_repeat("filler line\n", 200000)); // 2.4 MB
run_php_child('', ['yarl.log_dir' => $dir, 'yarl_deployment.log_verbosity_level' => 3,
                   'yarl_deployment.log_rotation_size' => 1]);
clearstatcache();
var_dump(glob("$dir/deployment_ext_*"), filesize("$dir/deployment_ext.log") > 2400000);

array_map('unlink', glob("$dir/*"));
rmdir($dir);
?>
--EXPECTF--
-- with yarl.log_dir
both lines in the file
nothing else printed
bool(true)
-- the default verbosity writes no start-up line
int(0)
-- without yarl.log_dir
[DBG1] Deployment extension loaded at pid PID
PID
[DBG1] Deployment extension unloaded at pid PID
-- the command-line interpreter never rotates
array(0) {
}
bool(true)
