--TEST--
Shared ini file: overrides the module's directives at start-up and keeps only the family's names
--FILE--
<?php
require __DIR__ . '/yarlenv.inc';

$dir = yarlenv_make_temp_dir();
yarlenv_write_files($dir, ['conf/shared.ini' => <<<'INI'
; php.ini says 1 and 10: the shared file wins
yarl_deployment.log_verbosity_level = 0
yarl_deployment.log_rotation_size = 25
java.x = "kept, though no module registers it"
abcd = short
mod_cluster.y = kept
other.name = foreign
yps. = 4chars
yarl. = 5chars
Yarl_upper = casematters
[section]
yarl.bare
yarl.list[] = listentry
yarl_test.first = reject
yarl_test.second = accepted
yarl.empty =
INI]);

[$out, $err, $status] = yarlenv_run_php([
    'yarl.conf_dir' => "$dir/conf",
    'yarl.ini_file' => 'shared.ini',
    'yarl_deployment.log_verbosity_level' => '1',
    'yarl_deployment.log_rotation_size' => '10',
], <<<'PHP'
    echo yarlenv_get_ini_opened_path(), "\n";
    foreach (['yarl_deployment.log_verbosity_level', 'yarl_deployment.log_rotation_size',
              'yarl_deployment.daemon_connection_timeout', 'yarl_test.first', 'yarl_test.second'] as $name) {
        echo "$name = ", ini_get($name), "\n";
    }
    ob_start();
    phpinfo(INFO_MODULES);
    preg_match('/^Log verbosity => .*$/m', ob_get_clean(), $row);
    echo $row[0], "\n";
    var_dump(yarlenv_config_table());
    PHP);
echo str_replace($dir, '<dir>', $out), $err, "exit status $status\n";
yarlenv_remove_tree($dir);
?>
--EXPECT--
<dir>/conf/shared.ini
yarl_deployment.log_verbosity_level = 0
yarl_deployment.log_rotation_size = 25
yarl_deployment.daemon_connection_timeout = 30
yarl_test.first = default
yarl_test.second = accepted
Log verbosity => 0
array(8) {
  ["yarl_deployment.log_verbosity_level"]=>
  string(1) "0"
  ["yarl_deployment.log_rotation_size"]=>
  string(2) "25"
  ["java.x"]=>
  string(35) "kept, though no module registers it"
  ["mod_cluster.y"]=>
  string(4) "kept"
  ["yarl."]=>
  string(6) "5chars"
  ["yarl_test.first"]=>
  string(6) "reject"
  ["yarl_test.second"]=>
  string(8) "accepted"
  ["yarl.empty"]=>
  string(0) ""
}
exit status 0
