--TEST--
Shared scan directory: only "*.ini" files, in directory order, later files win; it replaces the single file
--FILE--
<?php
require __DIR__ . '/yarlenv.inc';

$dir = yarlenv_make_temp_dir();
yarlenv_write_files($dir, [
    'conf/single.ini' => "yarl.from_single_file = read\n",
    'conf/conf.d/a.ini' => "yarl.order = a\nyarl.from_a = read\nyarl_deployment.log_verbosity_level = 1\n",
    'conf/conf.d/b.ini' => "yarl.order = b\nyarl.from_b = read\n",
    'conf/conf.d/x.INI' => "yarl.upper_case_suffix = read\n",
    'conf/conf.d/x.ini.bak' => "yarl.backup = read\n",
    'conf/conf.d/ini' => "yarl.no_point = read\n",
    'conf/conf.d/notes.txt' => "yarl.other_suffix = read\n",
]);

[$out, $err, $status] = yarlenv_run_php([
    'yarl.conf_dir' => "$dir/conf",
    'yarl.ini_scandir' => 'conf.d',
    'yarl.ini_file' => 'single.ini',
], <<<'PHP'
    echo yarlenv_get_ini_opened_path(), "\n";
    echo 'verbosity ', ini_get('yarl_deployment.log_verbosity_level'), "\n";
    $table = yarlenv_config_table();
    // The directory's own order decides, not the names' order.
    $listed = [];
    $handle = opendir(yarlenv_get_ini_opened_path());
    while (($name = readdir($handle)) !== false) {
        if ($name === 'a.ini' || $name === 'b.ini') {
            $listed[] = $name[0];
        }
    }
    echo $table['yarl.order'] === end($listed) ? "the last listed file wins\n" : "wrong winner\n";
    ksort($table);
    var_dump($table);
    PHP);
echo str_replace($dir, '<dir>', $out), $err, "exit status $status\n";
yarlenv_remove_tree($dir);
?>
--EXPECTF--
<dir>/conf/conf.d
verbosity 1
the last listed file wins
array(4) {
  ["yarl.from_a"]=>
  string(4) "read"
  ["yarl.from_b"]=>
  string(4) "read"
  ["yarl.order"]=>
  string(1) "%s"
  ["yarl_deployment.log_verbosity_level"]=>
  string(1) "1"
}
exit status 0
