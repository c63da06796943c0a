--TEST--
Host symbols: the module exports its environment functions and build tag by C name, and can take over the host's "yarl_open" hook
--FILE--
<?php
echo "build tag in the module file: ", var_export(str_contains(file_get_contents(getenv('YARL_MODULE')), "VERSION=NO_TAG\0"), true), "\n";
echo "VERSION_TAG: ", yarlenv_symbol_text('VERSION_TAG'), "\n";

$exported = [
    'yarl_config_register_entries', 'yarl_config_get_entry', 'yarl_cfg_get_string', 'yarl_config_hash_get',
    'yarl_config_hash_init', 'yarl_config_parse_ini_files', 'yarl_config_hash_init_scandir',
    'yarl_config_parse_any_ini_file', 'yarl_config_reload', 'yarl_config_reload_directive',
    'yarl_config_hash_shutdown', 'yarl_get_ini_opened_path',
    'yarl_get_user_name', 'yarl_get_data_dir', 'yarl_get_conf_dir', 'yarl_get_temp_dir', 'yarl_get_install_dir',
    'yarl_get_logs_dir', 'yarl_get_pid_dir', 'yarl_get_node_id', 'yarl_get_httpd_uid', 'yarl_get_httpd_gid',
    'yarl_alloc_translate_path', 'yarl_translate_path', 'yarl_static_translate_path',
    'yarl_check_supported_sapi', 'yarl_is_fcgi', 'yarl_check_api_no', 'yarl_get_symbol_from_parent_process',
    'yarl_override_yarl_open', 'install_segv_handler', 'segvwait', 'print_backtrace', 'VERSION_TAG',
];
$missing = array_filter($exported, fn($name) => !yarlenv_symbol_exists($name));
echo "exported by C name: ", $missing ? 'missing ' . implode(', ', $missing) : 'all ' . count($exported), "\n";
// Internals stay hidden; C++ names would be mangled.
foreach (['pvalue_config_destructor', 'yarl_config_ini_hash_parser_cb', 'internal_path_buffer', 'no_such_symbol'] as $name) {
    echo "$name: ", var_export(yarlenv_symbol_exists($name), true), "\n";
}

echo "== without a host hook\n";
echo "override: ", var_export(yarlenv_override_yarl_open(), true), ", host call: ", yarlenv_call_host_open(), "\n";
echo "== with a host hook\n";
echo "load: ", var_export(yarlenv_load_open_host(), true), ", host call: ", yarlenv_call_host_open(), "\n";
echo "override: ", var_export(yarlenv_override_yarl_open(), true), ", host call: ", yarlenv_call_host_open(), "\n";
?>
--EXPECT--
build tag in the module file: true
VERSION_TAG: VERSION=NO_TAG
exported by C name: all 34
pvalue_config_destructor: false
yarl_config_ini_hash_parser_cb: false
internal_path_buffer: false
no_such_symbol: false
== without a host hook
override: false, host call: -1
== with a host hook
load: true, host call: 1
override: true, host call: 3
