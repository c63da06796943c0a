--TEST--
Path translation: absolute paths kept, relative ones joined to the shared directory, unset or unknown directories give nothing
--INI--
yarl.temp_dir=/t
yarl.log_dir=/var/log/yarl/
--FILE--
<?php
const YARL_INSTALL_DIR = 0, YARL_TEMP_DIR = 2, YARL_LOG_DIR = 4, YARL_DATA_DIR = 5, UNKNOWN_DIR = 6;

function show(string $call, $result): void
{
    echo $call, ' => ', json_encode($result, JSON_UNESCAPED_SLASHES), "\n";
}

echo "== allocated\n";
foreach ([
    ['/a/b', YARL_TEMP_DIR], ['/a/b', YARL_DATA_DIR], ['/a/b', UNKNOWN_DIR],
    [null, YARL_TEMP_DIR], ['', YARL_TEMP_DIR], ['sub/x.log', YARL_TEMP_DIR],
    ['deployment_ext.log', YARL_LOG_DIR],
    ['x', YARL_DATA_DIR], ['x', YARL_INSTALL_DIR], [null, YARL_DATA_DIR], ['x', UNKNOWN_DIR], ['x', 1 << 31],
] as [$path, $type]) {
    show('alloc(' . var_export($path, true) . ", $type)", yarlenv_alloc_translate_path($path, $type));
}

echo "== caller's buffer\n";
foreach ([
    ['deployment_ext.log', YARL_TEMP_DIR, 64], ['deployment_ext.log', YARL_TEMP_DIR, 22],
    ['deployment_ext.log', YARL_TEMP_DIR, 21], ['deployment_ext.log', YARL_TEMP_DIR, 5],
    ['deployment_ext.log', YARL_TEMP_DIR, 1], ['deployment_ext.log', YARL_TEMP_DIR, 0],
    ['deployment_ext.log', YARL_TEMP_DIR, -1], ['/abs/path', YARL_DATA_DIR, 4], ['x', YARL_DATA_DIR, 64],
] as [$path, $type, $length]) {
    show(var_export($path, true) . ", $type, buffer $length", yarlenv_translate_path($path, $type, $length));
}

echo "== static buffer\n";
foreach ([['x', YARL_TEMP_DIR], ['/x', YARL_DATA_DIR], ['x', YARL_DATA_DIR], ['x', UNKNOWN_DIR]] as [$path, $type]) {
    show('static(' . var_export($path, true) . ", $type)", yarlenv_static_translate_path($path, $type));
}
// "/t/" and the name fill the 4096-byte buffer up to its terminating NUL, or one byte more.
$fits = yarlenv_static_translate_path(str_repeat('n', 4092), YARL_TEMP_DIR);
show('static(4092 bytes, 2) length', $fits === null ? null : strlen($fits));
show('static(4093 bytes, 2)', yarlenv_static_translate_path(str_repeat('n', 4093), YARL_TEMP_DIR));
show('static(/ and 4095 bytes, 5)', yarlenv_static_translate_path('/' . str_repeat('n', 4095), YARL_DATA_DIR));
?>
--EXPECT--
== allocated
alloc('/a/b', 2) => [4,"/a/b"]
alloc('/a/b', 5) => [4,"/a/b"]
alloc('/a/b', 6) => [4,"/a/b"]
alloc(NULL, 2) => [3,"/t/"]
alloc('', 2) => [3,"/t/"]
alloc('sub/x.log', 2) => [12,"/t/sub/x.log"]
alloc('deployment_ext.log', 4) => [33,"/var/log/yarl//deployment_ext.log"]
alloc('x', 5) => [0,null]
alloc('x', 0) => [0,null]
alloc(NULL, 5) => [0,null]
alloc('x', 6) => [0,null]
alloc('x', 2147483648) => [0,null]
== caller's buffer
'deployment_ext.log', 2, buffer 64 => [21,"/t/deployment_ext.log"]
'deployment_ext.log', 2, buffer 22 => [21,"/t/deployment_ext.log"]
'deployment_ext.log', 2, buffer 21 => [21,"/t/deployment_ext.lo"]
'deployment_ext.log', 2, buffer 5 => [21,"/t/d"]
'deployment_ext.log', 2, buffer 1 => [21,""]
'deployment_ext.log', 2, buffer 0 => [21,null]
'deployment_ext.log', 2, buffer -1 => [21,null]
'/abs/path', 5, buffer 4 => [9,"/ab"]
'x', 5, buffer 64 => [0,null]
== static buffer
static('x', 2) => "/t/x"
static('/x', 5) => "/x"
static('x', 5) => null
static('x', 6) => null
static(4092 bytes, 2) length => 4095
static(4093 bytes, 2) => null
static(/ and 4095 bytes, 5) => null
