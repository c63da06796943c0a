--TEST--
Information table with the default configuration: start-up completed, and the directives
--DESCRIPTION--
phpinfo() sorts the directives by name.
--FILE--
<?php
ob_start();
phpinfo(INFO_MODULES);
$info = ob_get_clean();
$start = strpos($info, "Yarl Deployment\n");
$directives = strpos($info, "Directive => ", $start);
echo substr($info, $start, strpos($info, "\n\n", $directives) - $start), "\n";
?>
--EXPECT--
Yarl Deployment

Version => 4.0
Enable => Yes
Default binding => unix://yarl_deployment.sock
Log verbosity => 2

Directive => Local Value => Master Value
yarl_deployment.daemon_connection_timeout => 30 => 30
yarl_deployment.default_binding => unix://yarl_deployment.sock => unix://yarl_deployment.sock
yarl_deployment.log_rotation_size => 10 => 10
yarl_deployment.log_verbosity_level => 2 => 2
