--TEST--
Shared files: with only yarl.conf_dir set nothing is read and lookups fall back to php.ini
--INI--
yarl.conf_dir=/nonexistent/yarl/conf
yarl.temp_dir=/from/php.ini
--FILE--
<?php
var_dump(yarlenv_config_register_entries());
var_dump(yarlenv_config_table());
var_dump(yarlenv_get_ini_opened_path());
var_dump(ini_get('yarl_deployment.log_verbosity_level'));
// php.ini answers lookups; the shared table alone does not know the name.
var_dump(yarlenv_config_get_entry('yarl.temp_dir'));
var_dump(yarlenv_cfg_get_string('yarl.temp_dir'));
var_dump(yarlenv_config_get_entry('yarl.unset'));
?>
--EXPECT--
int(0)
array(0) {
}
string(0) ""
string(1) "2"
string(13) "/from/php.ini"
NULL
NULL
