--TEST--
Information table shows the configured verbosity and binding
--INI--
yarl_deployment.log_verbosity_level=10
yarl_deployment.default_binding=tcp://127.0.0.1:7000
--FILE--
<?php
ob_start();
phpinfo(INFO_MODULES);
$info = ob_get_clean();
preg_match_all('/^(Default binding|Log verbosity|yarl_deployment\.(default_binding|log_verbosity_level)) => (.*)$/m', $info, $rows, PREG_SET_ORDER);
foreach ($rows as $row) echo $row[0], "\n";
?>
--EXPECT--
Default binding => tcp://127.0.0.1:7000
Log verbosity => 10
yarl_deployment.default_binding => tcp://127.0.0.1:7000 => tcp://127.0.0.1:7000
yarl_deployment.log_verbosity_level => 10 => 10
