--TEST--
Host check: a facility at an API number is compatible when its line's range holds the caller's API number
--FILE--
<?php
require __DIR__ . '/yarlenv.inc';

$dir = yarlenv_make_temp_dir();
// "<facility> <API number> <from> <to>": the facility at that API number works with callers
// built for API numbers from..to. The last line for a facility and API number decides.
yarlenv_write_files($dir, ['API_compat.txt' => implode("\n", [
    '# lines without four fields are ignored',
    'db 5 1 9',
    'db 6 3 4',
    'db 6 10 20',
    'web 2 100 200',
    'short 1 2',
    'db 7 1 x',
    str_repeat(' ', 600) . 'db 8 1 9',
    'tail 1 1 1',
]) . "\n"]);
$cases = [
    ['db', 5, 1], ['db', 5, 9], ['db', 5, 0], ['db', 5, 10],
    ['db', 6, 3], ['db', 6, 15],
    ['db', 4, 5], ['db', 1, 5],
    ['web', 2, 150], ['WEB', 2, 150], ['we', 2, 150],
    ['short', 1, 2], ['db', 7, 1], ['db', 8, 5], ['tail', 1, 1], ['nothing', 1, 1],
];
$code = 'foreach (json_decode(getenv("CASES")) as [$facility, $api, $mine]) {
             echo "$facility $api $mine: ", yarlenv_check_api_no($facility, $api, $mine), "\n";
         }';
putenv('CASES=' . json_encode($cases));
[$out, $err] = yarlenv_run_php(['yarl.api_compatibility' => "$dir/API_compat.txt"], $code);
echo $out, $err;

putenv('CASES=' . json_encode([['db', 5, 1]]));
foreach (['missing file' => ['yarl.api_compatibility' => "$dir/absent.txt"], 'directive unset' => []] as $name => $ini) {
    [$out, $err] = yarlenv_run_php($ini, $code);
    echo "$name: ", $out, $err;
}
yarlenv_remove_tree($dir);
?>
--EXPECT--
db 5 1: 0
db 5 9: 0
db 5 0: -1
db 5 10: -1
db 6 3: -1
db 6 15: 0
db 4 5: -1
db 1 5: -1
web 2 150: 0
WEB 2 150: -1
we 2 150: -1
short 1 2: -1
db 7 1: -1
db 8 5: -1
tail 1 1: 0
nothing 1 1: -1
missing file: db 5 1: -1
directive unset: db 5 1: -1
