--TEST--
Shared files that cannot be located or read: exact reports and levels, path length limits, no crash
--FILE--
<?php
require __DIR__ . '/yarlenv.inc';

$dir = yarlenv_make_temp_dir();
yarlenv_write_files($dir, [
    'conf/shared.ini' => "yarl_deployment.log_verbosity_level = 1\n",
    'conf/conf.d/a.ini' => "yarl_deployment.log_verbosity_level = 1\n",
    'conf/conf.d/ab.ini' => "yarl.from_ab = read\n",
    'conf/dirs.d/good.ini' => "yarl.from_good = read\n",
]);
mkdir("$dir/conf/dirs.d/one.ini");
mkdir("$dir/conf/dirs.d/two.ini");

// The same configuration directory spelled with exactly $length bytes ("/." changes nothing).
function conf_dir_of_length(string $dir, int $length): string
{
    $padded = $dir . str_repeat('/.', intdiv($length - strlen("$dir/conf"), 2));
    if (strlen("$padded/conf") < $length) {
        $padded .= '/';
    }
    return "$padded/conf";
}
// Joined with "/" and a terminating NUL, the located path fills 4096 bytes exactly.
$ini_fits = conf_dir_of_length($dir, 4096 - strlen('shared.ini') - 2);
$scandir_fits = conf_dir_of_length($dir, 4096 - strlen('conf.d') - 2);
// The scan directory's own path leaves room for "a.ini" but not for "ab.ini".
$entry_fits = conf_dir_of_length($dir, 4096 - strlen('a.ini') - 2 - strlen('/conf.d'));

$cases = [
    'ini file without conf_dir' => ['yarl.ini_file' => 'shared.ini'],
    'scandir without conf_dir' => ['yarl.ini_scandir' => 'conf.d'],
    'conf_dir that is not a plain value' => ['yarl.conf_dir[]' => "$dir/conf", 'yarl.ini_file' => 'shared.ini'],
    'ini file path that fits exactly' => ['yarl.conf_dir' => $ini_fits, 'yarl.ini_file' => 'shared.ini'],
    'ini file path one byte too long' => ['yarl.conf_dir' => "$ini_fits/", 'yarl.ini_file' => 'shared.ini'],
    'scandir path that fits exactly' => ['yarl.conf_dir' => $scandir_fits, 'yarl.ini_scandir' => 'conf.d'],
    'scandir path one byte too long' => ['yarl.conf_dir' => "$scandir_fits/", 'yarl.ini_scandir' => 'conf.d'],
    'scandir entries near the limit' => ['yarl.conf_dir' => $entry_fits, 'yarl.ini_scandir' => 'conf.d'],
    'missing ini file' => ['yarl.conf_dir' => "$dir/conf", 'yarl.ini_file' => 'missing.ini'],
    'missing scandir' => ['yarl.conf_dir' => "$dir/conf", 'yarl.ini_scandir' => 'absent.d'],
    'unreadable entries warn once' => ['yarl.conf_dir' => "$dir/conf", 'yarl.ini_scandir' => 'dirs.d'],
];
$code = <<<'PHP'
    echo "script runs, register ", yarlenv_config_register_entries(),
         ", verbosity ", ini_get('yarl_deployment.log_verbosity_level'),
         ", table ", json_encode(yarlenv_config_table()), "\n";
    PHP;
// After one "Failed to read" warning the process stays silent about unreadable files.
$read_again = 'echo "read again ", yarlenv_config_parse_any_ini_file("/nonexistent/x.ini"), "\n";';
foreach ($cases as $name => $ini) {
    $warned_before = in_array($name, ['missing ini file', 'unreadable entries warn once']);
    [$out, $err, $status] = yarlenv_run_php($ini, $code . ($warned_before ? $read_again : ''));
    echo "== $name (exit status $status)\n";
    $shown = trim($out) . ($err === '' ? '' : "\nstderr: " . trim($err));
    $shown = str_replace([$ini_fits, $scandir_fits, $entry_fits], ['<ini_fits>', '<scandir_fits>', '<entry_fits>'], $shown);
    echo str_replace($dir, '<dir>', $shown), "\n";
}
yarlenv_remove_tree($dir);
?>
--EXPECTF--
== ini file without conf_dir (exit status 255)
Fatal error: yarl.ini_file was specified (shared.ini), but yarl.conf_dir was not: can't locate the ini file in Unknown on line 0
script runs, register 0, verbosity 2, table []
== scandir without conf_dir (exit status 255)
Fatal error: yarl.ini_scandir was specified (conf.d), but yarl.conf_dir was not: can't locate the scandir in Unknown on line 0
script runs, register 0, verbosity 2, table []
== conf_dir that is not a plain value (exit status 255)
Fatal error: yarl.ini_file was specified (shared.ini), but yarl.conf_dir was not: can't locate the ini file in Unknown on line 0
script runs, register 0, verbosity 2, table []
== ini file path that fits exactly (exit status 0)
script runs, register 0, verbosity 1, table {"yarl_deployment.log_verbosity_level":"1"}
== ini file path one byte too long (exit status 255)
Fatal error: ini file path too long (yarl.conf_dir: <ini_fits>/, yarl.ini_file: shared.ini) in Unknown on line 0
script runs, register 0, verbosity 2, table []
== scandir path that fits exactly (exit status 0)
Warning: Will not parse [%s.ini]: the path is too long in Unknown on line 0

Warning: Will not parse [%s.ini]: the path is too long in Unknown on line 0
script runs, register 0, verbosity 2, table []
== scandir path one byte too long (exit status 255)
Fatal error: scandir path too long (yarl.conf_dir: <scandir_fits>/, yarl.ini_scandir: conf.d) in Unknown on line 0
script runs, register 0, verbosity 2, table []
== scandir entries near the limit (exit status 0)
Warning: Will not parse [ab.ini]: the path is too long in Unknown on line 0
script runs, register 0, verbosity 1, table {"yarl_deployment.log_verbosity_level":"1"}
== missing ini file (exit status 0)
Warning: Failed to read yarl.ini file [<dir>/conf/missing.ini], No such file or directory in Unknown on line 0
script runs, register 0, verbosity 2, table []
read again -1
== missing scandir (exit status 0)
Warning: Failed to open the scandir [<dir>/conf/absent.d]: No such file or directory in Unknown on line 0
script runs, register 0, verbosity 2, table []
== unreadable entries warn once (exit status 0)
Warning: Failed to read yarl.ini file [<dir>/conf/dirs.d/%s.ini], Is a directory in Unknown on line 0
script runs, register 0, verbosity 2, table {"yarl.from_good":"read"}
read again -1
