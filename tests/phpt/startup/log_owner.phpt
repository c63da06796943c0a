--TEST--
Started as root, the module gives its log file to the web server's user: yarl.httpd_uid/gid, else the log directory's owner
--SKIPIF--
<?php
if (fileowner('/proc/self') !== 0) die('skip needs root, as a web server master');
?>
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/phpt/include/child.inc';

function user(string $name): array
{
    return ['uid' => (int)shell_exec("id -u $name"), 'gid' => (int)shell_exec("id -g $name")];
}
$nobody = user('nobody');
$daemon = user('daemon');
$cases = [
    'directory of the web server user' => [$nobody['uid'], [], $nobody['uid'] . ':' . $nobody['gid']],
    'directory of root, no directive' => [0, [], '0:0'],
    'directives on a root directory' => [0, ['yarl.httpd_uid' => $daemon['uid'], 'yarl.httpd_gid' => $nobody['gid']],
                                         $daemon['uid'] . ':' . $nobody['gid']],
    'the uid directive alone gives the group too' => [0, ['yarl.httpd_uid' => $daemon['uid']],
                                                      $daemon['uid'] . ':' . $daemon['uid']],
    'directives win over the directory owner' => [$nobody['uid'], ['yarl.httpd_uid' => $daemon['uid']],
                                                  $daemon['uid'] . ':' . $daemon['uid']],
];
foreach ($cases as $name => [$dirOwner, $directives, $expected]) {
    $dir = sys_get_temp_dir() . '/yarl-owner-' . bin2hex(random_bytes(4));
    mkdir($dir);
    chown($dir, $dirOwner);
    chgrp($dir, $dirOwner === 0 ? 0 : $nobody['gid']);
    // The module hands the log over itself: a process that uses no class maps no Qt.
    $printed = run_php_child('echo preg_match("/libQt6Core/", file_get_contents("/proc/self/maps")) ? "ran with Qt\n" : "ran\n";',
                             ['yarl.log_dir' => $dir] + $directives);
    clearstatcache();
    $log = "$dir/deployment_ext.log";
    $owner = fileowner($log) . ':' . filegroup($log);
    echo $name, ': ', $owner === $expected ? 'as expected' : "owner $owner, expected $expected", ', printed ', $printed;
    unlink($log);
    rmdir($dir);
}
?>
--EXPECT--
directory of the web server user: as expected, printed ran
directory of root, no directive: as expected, printed ran
directives on a root directory: as expected, printed ran
the uid directive alone gives the group too: as expected, printed ran
directives win over the directory owner: as expected, printed ran
