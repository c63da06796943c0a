--TEST--
Information table with the default configuration
--FILE--
<?php
ob_start();
phpinfo(INFO_MODULES);
$info = ob_get_clean();
$start = strpos($info, "Yarl Deployment\n");
echo substr($info, $start, strpos($info, "\n\n", $start + 17) - $start), "\n";
?>
--EXPECT--
Yarl Deployment

Version => 4.0
Enable => No
Default binding => unix://yarl_deployment.sock
Log verbosity => 2
