--TEST--
Shared directives: every getter, from the shared files first and php.ini second
--INI--
yarl.user_name=yarl
yarl.data_dir=/var/lib/yarl
yarl.conf_dir=/etc/yarl
yarl.temp_dir=/tmp/yarl
yarl.install_dir=/opt/yarl
yarl.log_dir=/var/log/yarl
yarl.pid_dir=
yarl.node_id=3x
yarl.httpd_uid=48
--FILE--
<?php
require __DIR__ . '/yarlenv.inc';

echo "== php.ini only\n";
var_dump(yarlenv_directives());

$dir = yarlenv_make_temp_dir();
yarlenv_write_files($dir, ['conf/shared.ini' => <<<'INI'
yarl.temp_dir = /from/shared/file
yarl.node_id = 12
yarl.httpd_gid = 77
INI]);
$code = 'echo json_encode(yarlenv_directives(), JSON_UNESCAPED_SLASHES), "\n";';
foreach ([
    'nothing set' => [],
    'shared file over php.ini' => ['yarl.conf_dir' => "$dir/conf", 'yarl.ini_file' => 'shared.ini',
                                   'yarl.temp_dir' => '/from/php.ini', 'yarl.log_dir' => '/from/php.ini'],
] as $name => $ini) {
    [$out, $err] = yarlenv_run_php($ini, $code);
    echo "== $name\n", str_replace($dir, '<dir>', $out), $err;
}
yarlenv_remove_tree($dir);
?>
--EXPECT--
== php.ini only
array(10) {
  ["user_name"]=>
  string(4) "yarl"
  ["data_dir"]=>
  string(13) "/var/lib/yarl"
  ["conf_dir"]=>
  string(9) "/etc/yarl"
  ["temp_dir"]=>
  string(9) "/tmp/yarl"
  ["install_dir"]=>
  string(9) "/opt/yarl"
  ["logs_dir"]=>
  string(13) "/var/log/yarl"
  ["pid_dir"]=>
  string(0) ""
  ["node_id"]=>
  int(3)
  ["httpd_uid"]=>
  int(48)
  ["httpd_gid"]=>
  int(48)
}
== nothing set
{"user_name":null,"data_dir":null,"conf_dir":null,"temp_dir":null,"install_dir":null,"logs_dir":null,"pid_dir":null,"node_id":0,"httpd_uid":-1,"httpd_gid":-1}
== shared file over php.ini
{"user_name":null,"data_dir":null,"conf_dir":"<dir>/conf","temp_dir":"/from/shared/file","install_dir":null,"logs_dir":"/from/php.ini","pid_dir":null,"node_id":12,"httpd_uid":-1,"httpd_gid":77}
