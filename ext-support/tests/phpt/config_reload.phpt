--TEST--
Shared files: a reload re-reads only reloadable directives and applies them; shutdown frees the table
--FILE--
<?php
require __DIR__ . '/yarlenv.inc';

$dir = yarlenv_make_temp_dir();
$first = <<<'INI'
yarl.log_dir = /first
java.x = first
yarl_deployment.log_verbosity_level = 1
INI;
$second = <<<'INI'
yarl.log_dir = /second
java.x = second
yarl.new_name = second
yarl_deployment.log_verbosity_level = 0
INI;
yarlenv_write_files($dir, ['conf/shared.ini' => $first, 'conf/conf.d/shared.ini' => $first]);

// The child rewrites the located file (or the scan directory's file) and reloads.
$code = <<<'PHP'
    $file = yarlenv_get_ini_opened_path();
    if (is_dir($file)) {
        $file .= '/shared.ini';
    }
    file_put_contents($file, getenv('SECOND'));
    echo "reload ", yarlenv_config_reload(), ", verbosity ", ini_get('yarl_deployment.log_verbosity_level'),
         ", table ", json_encode(yarlenv_config_table()), "\n";
    PHP;
putenv('SECOND=' . $second);
foreach (['ini file' => ['yarl.ini_file' => 'shared.ini'], 'scandir' => ['yarl.ini_scandir' => 'conf.d']] as $name => $ini) {
    [$out, $err, $status] = yarlenv_run_php(['yarl.conf_dir' => "$dir/conf"] + $ini, $code);
    echo "== $name: ", $out, $err;
}

// The file now holds the second contents; without a reload every family name is read.
[$out, $err, $status] = yarlenv_run_php(['yarl.conf_dir' => "$dir/conf", 'yarl.ini_file' => 'shared.ini'], <<<'PHP'
    foreach (['yarl.log_dir', 'yarl.temp_dir', 'yarl_deployment.default_binding', 'java.x', 'yarl.ini_file', 'yarl.log'] as $name) {
        echo "$name reloadable: ", yarlenv_config_reload_directive($name), "\n";
    }
    echo "shutdown ", yarlenv_config_hash_shutdown(), "\n";
    echo "yarl.log_dir reloadable after shutdown: ", yarlenv_config_reload_directive('yarl.log_dir'), "\n";
    echo "table read anew: ", json_encode(yarlenv_config_table()), "\n";
    echo "shutdown twice: ", yarlenv_config_hash_shutdown(), yarlenv_config_hash_shutdown(), "\n";
    PHP);
echo "== reload set\n", $out, $err;
yarlenv_remove_tree($dir);
?>
--EXPECT--
== ini file: reload 0, verbosity 0, table {"yarl.log_dir":"\/second","java.x":"first","yarl_deployment.log_verbosity_level":"0"}
== scandir: reload 0, verbosity 0, table {"yarl.log_dir":"\/second","yarl_deployment.log_verbosity_level":"0"}
== reload set
yarl.log_dir reloadable: 1
yarl.temp_dir reloadable: 1
yarl_deployment.default_binding reloadable: 1
java.x reloadable: 0
yarl.ini_file reloadable: 0
yarl.log reloadable: 0
shutdown 0
yarl.log_dir reloadable after shutdown: 0
table read anew: {"yarl.log_dir":"\/second","java.x":"second","yarl.new_name":"second","yarl_deployment.log_verbosity_level":"0"}
shutdown twice: 00
