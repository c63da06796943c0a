--TEST--
Host check: web server interfaces are supported by exact name; the command line is not
--FILE--
<?php
echo "cli: supported ", yarlenv_check_supported_sapi(), ", fastcgi ", yarlenv_is_fcgi(), "\n";
foreach (['apache', 'apache2filter', 'apache2handler', 'fpm-fcgi',
          'Apache2Handler', 'APACHE', 'apache2', 'apache2handler ', 'fpm', 'cli', 'cgi', 'embed', '', null] as $name) {
    echo var_export($name, true), ': ', yarlenv_check_supported_sapi_as($name), "\n";
}
// The check looked at a borrowed name and left the engine's own in place.
echo php_sapi_name(), ': ', yarlenv_check_supported_sapi(), "\n";
?>
--EXPECT--
cli: supported -1, fastcgi 0
'apache': 0
'apache2filter': 0
'apache2handler': 0
'fpm-fcgi': 0
'Apache2Handler': -1
'APACHE': -1
'apache2': -1
'apache2handler ': -1
'fpm': -1
'cli': -1
'cgi': -1
'embed': -1
'': -1
NULL: -1
cli: -1
