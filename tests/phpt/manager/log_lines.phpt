--TEST--
YarlDeploymentManager: the log lines of the constructor and the call steps
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/fakedaemon/fakedaemon.inc';
require getenv('YARL_SOURCE_DIR') . '/tests/phpt/include/child.inc';

$daemon = fake_daemon_start([
    [['frame' => '{"status":true}']],
    [['frame' => '{"status":true,"data":{"baseUrl":"/a","name":"A","versions":{"v":{"baseUrl":"/a","name":"A","version":"1","status":1,"lastUpdated":5,"userParams":"","ydParams":""}}}}']],
    [['frame' => '{"status":true}']],
]);
$output = run_php_child('$m = new YarlDeploymentManager("' . $daemon['binding'] . '");
    $m->getStatus(); $m->getProductById("/a"); $m->rollback("/a"); $m->getApplicationById("x");',
    ['yarl_deployment.log_verbosity_level' => 5]);
echo str_replace($daemon['binding'], 'BINDING', $output);
fake_daemon_stop($daemon);
?>
--EXPECTF--
[DBG1] Deployment extension loaded at pid %d
[DBG1] YarlDeploymentManager:: CTOR called
[DBG3] Creating connection for binding BINDING
[DBG3] Connected to binding BINDING
[DBG1] YarlDeploymentManager:: getStatus API called
[DBG1] Connecting to daemon...
[DBG3] Connected to Deployment Daemon at %s/daemon.sock
[DBG1] Successfully connected to daemon
[DBG3] Written 19:{"cmd":"getStatus"} over the connection.
[DBG3] Request sent to daemon: 19:{"cmd":"getStatus"}
[DBG3] Read 15:{"status":true} from the connection.
[DBG2] Disconnecting connection from server
[DBG1] YarlDeploymentManager:: getProductById API called
[DBG1] Connecting to daemon...
[DBG3] Connected to Deployment Daemon at %s/daemon.sock
[DBG1] Successfully connected to daemon
[DBG3] Written 41:{"cmd":"getProductById","productId":"/a"} over the connection.
[DBG3] Request sent to daemon: 41:{"cmd":"getProductById","productId":"/a"}
[DBG3] Read 166:{"status":true,"data":{%s}} from the connection.
[DBG2] Creating deployment product object for -1 A /a
[DBG1] Creating DeploymentApplicationObject for version  1
[DBG2] Disconnecting connection from server
[DBG1] YarlDeploymentManager:: rollback API called
[DBG3] Connected to Deployment Daemon at %s/daemon.sock
[DBG3] Written 35:{"cmd":"rollback","productId":"/a"} over the connection.
[DBG3] Request sent to daemon: 35:{"cmd":"rollback","productId":"/a"}
[DBG3] Read 15:{"status":true} from the connection.
[DBG2] Disconnecting connection from server
[DBG1] YarlDeploymentManager:: getApplicationById API called
[DBG1] Creating DeploymentApplicationObject for version%w
[DBG2] Disconnecting connection from server
[DBG2] Disconnecting connection from server
[DBG1] Deployment extension unloaded at pid %d
