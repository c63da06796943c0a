--TEST--
A verbosity set in the shared configuration file wins over php.ini's
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/phpt/include/child.inc';

$dir = sys_get_temp_dir() . '/yarl-shared-' . bin2hex(random_bytes(4));
mkdir($dir);
file_put_contents("$dir/shared.ini", "yarl_deployment.log_verbosity_level = 3\n");
echo run_php_child('echo ini_get("yarl_deployment.log_verbosity_level"), "\n";',
    ['yarl.conf_dir' => $dir, 'yarl.ini_file' => 'shared.ini', 'yarl.log_dir' => $dir,
     'yarl_deployment.log_verbosity_level' => 0]);
echo without_log_timestamps(file_get_contents("$dir/deployment_ext.log"));
array_map('unlink', glob("$dir/*"));
rmdir($dir);
?>
--EXPECTF--
3
[DBG1] Deployment extension loaded at pid %d
[DBG1] Deployment extension unloaded at pid %d
