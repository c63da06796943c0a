--TEST--
YarlDeploymentManager::getProducts: every answer gives what json_decode to arrays and the public constructors give, log lines included
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/tests/fakedaemon/fakedaemon.inc';
require getenv('YARL_SOURCE_DIR') . '/tests/phpt/include/child.inc';

// ---- The answers: the daemon's shape, and everything around it. ----

function version_of(string $base, string $version, array $changes = []): array
{
    $members = ['baseUrl' => $base, 'name' => "App $base", 'status' => 1, 'version' => $version,
                'lastUpdated' => 1767225600, 'userParams' => 'admin_email;#*a@example.com;#*',
                'ydParams' => "baseUrl;#*$base;#*"];
    foreach ($changes as $name => $value) {
        if ($value === null)
            unset($members[$name]);
        else
            $members[$name] = $value;
    }
    return $members;
}

function product_of(string $base, array $versions, array $changes = []): array
{
    $members = ['baseUrl' => $base, 'name' => "App $base", 'versions' => $versions];
    foreach ($changes as $name => $value)
        $members[$name] = $value;
    return $members;
}

// The daemon's own form: products keyed by base URL, versions keyed by version.
function daemon_answer(int $products, int $versions): string
{
    $all = [];
    for ($p = 1; $p <= $products; $p++) {
        $base = sprintf('/app-%02d', $p);
        $list = [];
        for ($v = $versions - 1; $v >= 0; $v--)
            $list["1.$v"] = version_of($base, "1.$v", ['status' => $v % 3, 'lastUpdated' => 1767225600 - $v * 86400]);
        $all[$base] = product_of($base, $list);
    }
    return json_encode($all);
}

// A product "/p" whose one version "1.0" has the member set to this JSON text.
function with_version_member(string $member, string $json): string
{
    $version = json_encode(version_of('/p', '1.0', [$member => null]));
    $version = substr($version, 0, -1) . ',"' . $member . '":' . $json . '}';
    return '{"/p":{"baseUrl":"/p","name":"P","versions":{"1.0":' . $version . '}}}';
}

// A product "/p" with the member set to this JSON text.
function with_product_member(string $member, string $json): string
{
    $versions = json_encode(['1.0' => version_of('/p', '1.0')]);
    $members = ['baseUrl' => '"/p"', 'name' => '"P"', 'versions' => $versions];
    $members[$member] = $json;
    $text = [];
    foreach ($members as $name => $value)
        $text[] = json_encode((string) $name) . ':' . $value;
    return '{"/p":{' . implode(',', $text) . '}}';
}

function nested(int $depth, string $inner): string
{
    return str_repeat('[', $depth) . $inner . str_repeat(']', $depth);
}

$v = json_encode(version_of('/p', '1.0'));
$cases = [
    'daemon answer, 3 products' => daemon_answer(3, 3),
    'daemon answer, 40 products' => daemon_answer(40, 2),
    'versions as a list' => json_encode(['/a' => product_of('/a', [version_of('/a', '2'), version_of('/a', '1')])]),
    'versions empty' => '{"/a":{"baseUrl":"/a","name":"A","versions":{}},"/b":{"baseUrl":"/b","name":"B","versions":[]}}',
    'blanks everywhere' => " \r\n\t{ \"/p\" : { \"name\" : \"P\" ,\"baseUrl\":\"/p\",\t\"versions\" : [ $v ] } }\n ",
    'members in another order' => '{"/p":{"versions":{"1.0":{"ydParams":"","userParams":"","lastUpdated":5,"status":2,"version":"1.0","name":"N","baseUrl":"/p"}},"name":"P","baseUrl":"/p"}}',
    'other members skipped' => '{"/p":{"x":{"y":[1,-2,{"z":null}]},"baseUrl":"/p","name":"P","more":"-","versions":{"1.0":'
        . substr($v, 0, -1) . ',"extra":[true,false,null,-0.5e-3,"\u00fc"],"e2":-7}},"tail":-1}}',
    'empty object' => '{}',
    'empty list' => '[]',
    // texts
    'non-ASCII UTF-8' => json_encode(['/büro' => product_of('/büro', ['ü' => version_of('/büro', 'ü', ['name' => '日本語 😀'])], ['name' => 'Büro €'])], JSON_UNESCAPED_UNICODE),
    'escapes' => '{"/p":{"baseUrl":"\/p","name":"q\"b\\\\s\/t\tu\u00fc\u20ac\ud83d\ude00","versions":{"1.0":' . substr($v, 0, -1) . ',"userParams":"\n\r\b\f\u0001"}}}}',
    'escaped backslash before u' => '{"/p":{"baseUrl":"/p","name":"a\\\\ud800","versions":[]}}',
    'NUL escapes' => '{"/p\u0000":{"baseUrl":"/p","name":"a\u0000b","versions":[' . substr($v, 0, -1) . ',"\u0000k":"\u0000"}]}}',
    'lone high surrogate in a name' => '{"/p":{"baseUrl":"/p","name":"\ud800x","versions":[]}}',
    'lone low surrogate in a name' => '{"/p":{"baseUrl":"/p","name":"\udc00","versions":[]}}',
    'high surrogate twice' => '{"/p":{"baseUrl":"/p","name":"\ud800\ud800","versions":[]}}',
    'lone surrogate in a product key' => '{"\udbff":{"baseUrl":"/p","name":"P","versions":[]}}',
    'lone surrogate in userParams' => with_version_member('userParams', '{"k\udfff":1}'),
    'surrogate pair at the end of a key' => '{"/p\ud83d\ude00":{"baseUrl":"/p","name":"P","versions":[]}}',
    'invalid UTF-8 in a name' => "{\"/p\":{\"baseUrl\":\"/p\",\"name\":\"a\xC3\x28\",\"versions\":[]}}",
    'invalid UTF-8 in userParams' => with_version_member('userParams', "\"\xFF\""),
    'overlong UTF-8' => "{\"/p\":{\"baseUrl\":\"/p\",\"name\":\"\xC0\xAF\",\"versions\":[]}}",
    'UTF-8 surrogate bytes' => "{\"/p\":{\"baseUrl\":\"/p\",\"name\":\"\xED\xA0\x80\",\"versions\":[]}}",
    'UTF-8 beyond U+10FFFF' => "{\"/p\":{\"baseUrl\":\"/p\",\"name\":\"\xF4\x90\x80\x80\",\"versions\":[]}}",
    'control character in a string' => "{\"/p\":{\"baseUrl\":\"/p\",\"name\":\"a\x01\",\"versions\":[]}}",
    // byte order marks
    'answer starts with a byte order mark' => "\xEF\xBB\xBF" . daemon_answer(1, 1),
    'texts start with byte order marks' => json_encode(['/m' => product_of("\u{FEFF}/m", [
        version_of("\u{FEFF}/m", "\u{FEFF}\u{FEFF}1.0", ['name' => "\u{FEFF}N"]),
        version_of("\u{FEFF}", '2.0'), version_of("\u{FEFF}/m", "\u{FEFF}")], ['name' => "\u{FEFF}"])]),
    'escaped byte order marks' => '{"/m":{"baseUrl":"\ufeff\/m","name":"\uFEFFx","versions":[]}}',
    'numeric texts with byte order marks' => '{"1":{"baseUrl":"\ufeff12","name":"N","versions":[]},"2":{"baseUrl":12,"name":"M","versions":[]}}',
    // numbers
    '32-bit limits' => with_version_member('lastUpdated', '2147483647') . '',
    'lowest 32-bit' => with_version_member('lastUpdated', '-2147483648'),
    'negative zero' => with_version_member('status', '-0'),
    '64-bit lastUpdated' => with_version_member('lastUpdated', '4102444800'),
    '64-bit status' => with_version_member('status', '4294967298'),
    'huge integer' => with_version_member('lastUpdated', '123456789012345678901234567890'),
    'huge integer in userParams' => with_version_member('userParams', '[123456789012345678901234567890]'),
    'float status' => with_version_member('status', '1.0'),
    'float lastUpdated' => with_version_member('lastUpdated', '1.5e3'),
    'float beyond 64 bits' => with_version_member('lastUpdated', '1e30'),
    'minus without digits' => with_version_member('status', '-'),
    'minus without digits in userParams' => with_version_member('userParams', '[1,-]'),
    'minus before a fraction' => with_version_member('userParams', '{"a":-.5}'),
    'minus inside strings of userParams' => with_version_member('userParams', '["a-b","-"]'),
    'leading zero' => with_version_member('status', '01'),
    // nesting
    'nesting 14 deep in userParams' => with_version_member('userParams', nested(14, '1')),
    'nesting 25 deep in userParams' => with_version_member('userParams', nested(25, '"deep"')),
    'nesting 600 deep in userParams' => with_version_member('userParams', nested(600, '1')),
    // repeated keys and base URLs
    'repeated product key' => '{"/a":{"baseUrl":"/a","name":"A1","versions":[]},"/b":{"baseUrl":"/b","name":"B","versions":[]},"/a":{"baseUrl":"/a","name":"A2","versions":[]}}',
    'repeated version key' => '{"/p":{"baseUrl":"/p","name":"P","versions":{"1.0":' . json_encode(version_of('/p', '1.0', ['name' => 'first']))
        . ',"1.1":' . json_encode(version_of('/p', '1.1')) . ',"1.0":' . json_encode(version_of('/p', '1.0', ['name' => 'second'])) . '}}}',
    'repeated key of a left-out version' => '{"/p":{"baseUrl":"/p","name":"P","versions":{"1.0":' . json_encode(version_of('', '1.0'))
        . ',"1.1":' . json_encode(version_of('/p', '1.1')) . ',"1.0":' . json_encode(version_of('/p', '1.0')) . '}}}',
    'repeated product member' => '{"/p":{"baseUrl":"/p","name":"P","baseUrl":"/q","versions":[]}}',
    'repeated versions member' => '{"/p":{"baseUrl":"/p","name":"P","versions":[' . $v . '],"versions":{"2.0":'
        . json_encode(version_of('/p', '2.0')) . '}}}',
    'repeated version member' => with_version_member('status', '2,"status":0'),
    'repeated base URL under other keys' => '{"x":{"baseUrl":"/a","name":"A1","versions":[]},"y":{"baseUrl":"/b","name":"B","versions":[]},"z":{"baseUrl":"/a","name":"A2","versions":[]}}',
    'repeated version text under other keys' => '{"/p":{"baseUrl":"/p","name":"P","versions":[' . json_encode(version_of('/p', '1.0', ['name' => 'first']))
        . ',' . json_encode(version_of('/p', '1.1')) . ',' . json_encode(version_of('/p', '1.0', ['name' => 'second'])) . ']}}',
    'repeated unknown member' => '{"/p":{"baseUrl":"/p","x":1,"name":"P","x":2,"versions":[]}}',
    // numeric and odd base URLs
    'numeric base URLs' => '{"a":{"baseUrl":"123","name":"A","versions":[' . json_encode(version_of('123', '4')) . ']},'
        . '"b":{"baseUrl":"0","name":"B","versions":[]},"c":{"baseUrl":"-5","name":"C","versions":[]},'
        . '"d":{"baseUrl":"007","name":"D","versions":[]},"e":{"baseUrl":"1.5","name":"E","versions":[]},'
        . '"f":{"baseUrl":"-0","name":"F","versions":[]},"g":{"baseUrl":"9223372036854775808","name":"G","versions":[]}}',
    'numeric product keys' => '{"1":{"baseUrl":"/a","name":"A","versions":[]},"01":{"baseUrl":"/b","name":"B","versions":[]},"1":{"baseUrl":"/c","name":"C","versions":[]}}',
    'empty base URLs' => '{"":{"baseUrl":"","name":"E","versions":[' . json_encode(version_of('', '1')) . ',' . json_encode(version_of('/x', '2')) . ']}}',
    // missing members and other types
    'product without name' => '{"/p":{"baseUrl":"/p","versions":[' . $v . ']},"/q":{"baseUrl":"/q","name":"Q","versions":[]}}',
    'product without versions' => '{"/p":{"baseUrl":"/p","name":"P"}}',
    'version without userParams' => with_version_member('userParams', 'null') . '',
    'version without lastUpdated' => '{"/p":{"baseUrl":"/p","name":"P","versions":[' . json_encode(version_of('/p', '1', ['lastUpdated' => null]))
        . ',' . json_encode(version_of('/p', '2')) . ']}}',
    'version without members' => '{"/p":{"baseUrl":"/p","name":"P","versions":[{}]}}',
    'parameter sets null' => with_version_member('ydParams', 'null'),
    'numbers as texts' => with_version_member('version', '12') ,
    'float as text' => with_product_member('name', '1.5'),
    'booleans as texts' => with_product_member('name', 'true'),
    'false as base URL' => with_product_member('baseUrl', 'false'),
    'null as a name' => with_product_member('name', 'null'),
    'list as a name' => with_product_member('name', '["x"]'),
    'object as a base URL' => with_product_member('baseUrl', '{"a":"/x"}'),
    'text as status' => with_version_member('status', '"2"'),
    'text with digits first as lastUpdated' => with_version_member('lastUpdated', '"12abc"'),
    'boolean status' => with_version_member('status', 'true'),
    'null status' => with_version_member('status', 'null'),
    'list as status' => with_version_member('status', '[1,2]'),
    'versions as text' => with_product_member('versions', '"1.0"'),
    'versions as null' => with_product_member('versions', 'null'),
    'version as text' => '{"/p":{"baseUrl":"/p","name":"P","versions":["1.0",' . $v . ']}}',
    'version as list' => '{"/p":{"baseUrl":"/p","name":"P","versions":[[1],' . $v . ']}}',
    'product as text' => '{"/p":"x","/q":{"baseUrl":"/q","name":"Q","versions":[]}}',
    'product as list' => '{"/p":["/p","P",[]]}',
    'products as a list' => '[{"baseUrl":"/a","name":"A","versions":[' . json_encode(version_of('/a', '1')) . ']},{"baseUrl":"/b","name":"B","versions":[]}]',
    // not a JSON object at all
    'text' => '"products"',
    'number' => '5',
    'null' => 'null',
    'empty text' => ' ',
    'trailing text' => '{}x',
    'form feed as a blank' => "{\f}",
    'form feed inside an answer' => "{\"/p\":{\"baseUrl\":\"/p\",\f\"name\":\"P\",\"versions\":[]}}",
    'cut short' => substr(daemon_answer(2, 2), 0, -3),
    'uppercase literal' => with_version_member('userParams', 'TRUE'),
];

// ---- What the answers give: json_decode to arrays, read as the module reads them. ----

function member_text(mixed $value): string
{
    $text = is_array($value) || $value === null ? '' : (string) $value;
    return str_starts_with($text, "\xEF\xBB\xBF") ? substr($text, 3) : $text;
}

function as_int32(int $value): int
{
    $value &= 0xFFFFFFFF;
    return $value >= 0x80000000 ? $value - 0x100000000 : $value;
}

// The members, or null once one is missing (logged).
function members(mixed $object, array $names, array &$log): ?array
{
    foreach ($names as $name) {
        if (!is_array($object) || !array_key_exists($name, $object)) {
            $log[] = "[ERROR] Missing \"$name\" field in json";
            return null;
        }
    }
    return $object;
}

// A log line as the log writes it: texts in Latin-1 (other characters as "?", one per
// UTF-16 unit), and nothing from a NUL byte on.
function as_logged(string $line): string
{
    $line = explode("\0", $line)[0];
    return preg_replace_callback('/[^\x00-\x7F]/u', function (array $m): string {
        $bytes = $m[0];
        if (strlen($bytes) === 2 && (($code = (ord($bytes[0]) & 0x1F) << 6 | (ord($bytes[1]) & 0x3F)) <= 0xFF))
            return chr($code);
        return strlen($bytes) === 4 ? '??' : '?';
    }, $line);
}

function expected(string $answer): array
{
    $log = [];
    $decoded = json_decode($answer, true);
    if (!is_array($decoded)) {
        $message = 'Bad response from Yarl Deployment server to a getProducts request: the products are not a JSON object.';
        $log[] = "[ERROR] $message";
        return [$log, 'exception ' . YD_ERROR_SERVER_ERR . " $message"];
    }
    if (count(array_filter($decoded, 'is_array')) !== count($decoded)) {
        $message = 'Bad response from Yarl Deployment server to a getProducts request: the answer is neither a product map nor an error envelope.';
        $log[] = "[ERROR] $message";
        return [$log, 'exception ' . YD_ERROR_SCHEMA . " $message"];
    }
    $result = [];
    foreach ($decoded as $value) {
        $product = members($value, ['baseUrl', 'name', 'versions'], $log);
        $base = member_text($product['baseUrl'] ?? '');
        $versions = [];
        foreach (is_array($product['versions'] ?? null) ? $product['versions'] : [] as $item) {
            $version = members($item, ['baseUrl', 'name', 'version', 'status', 'lastUpdated', 'userParams', 'ydParams'], $log);
            if ($version !== null && member_text($version['baseUrl']) !== '')
                $versions[] = $version;
        }
        $name = member_text($product['name'] ?? '');
        $log[] = "[DBG2] Creating deployment product object for -1 $name $base";
        $applications = [];
        foreach ($versions as $version) {
            $text = member_text($version['version']);
            $log[] = "[DBG1] Creating DeploymentApplicationObject for version  $text";
            $applications["$base@$text"] = new YarlDeploymentApplication(member_text($version['name']), $text,
                member_text($version['baseUrl']), as_int32((int) $version['status']), (int) $version['lastUpdated']);
        }
        $result[$base] = new YarlDeploymentProduct($base, $name, $applications);
    }
    return [$log, 'result ' . serialize($result)];
}

// ---- What the module gives, in a child whose log lines come with its output. ----

$daemon = fake_daemon_start(array_map(fn($answer) => [['frame' => base64_encode($answer), 'base64' => true]],
                                      array_values($cases)));
// Beside its serialized form, each result is read through the getters and properties and
// compared with its clone and with a copy made by unserialize(), which writes each
// property the usual way: a properties table made wrong would show there.
$output = run_php_child('
    function views(array $products): array {
        $views = [];
        foreach ($products as $key => $product) {
            $applications = [];
            foreach ($product->getApplications() as $id => $a) {
                $applications[$id] = [$a->getId(), $a->getVersion(), $a->getStatus(), $a->getLastUpdatedTime(),
                                      $a->getProductId(), $a->_name, $a->_baseUrl, get_object_vars($a)];
            }
            $views[$key] = [$product->getId(), $product->getName(), $product->getBaseUrl(),
                            $product->isRollbackable(), $applications, array_keys(get_object_vars($product))];
        }
        return $views;
    }
    $manager = new YarlDeploymentManager(' . var_export($daemon['binding'], true) . ');
    for ($i = 0; $i < ' . count($cases) . '; $i++) {
        echo "== $i\n";
        try {
            $products = $manager->getProducts();
            $copy = unserialize(serialize($products));
            $clones = array_map(fn($product) => clone $product, $products);
            $same = $products == $copy && $products == $clones && views($products) === views($copy)
                && print_r($products, true) === print_r($copy, true);
            echo $same ? "copies alike\n" : "copies differ\n";
            echo "result ", base64_encode(serialize($products)), "\n";
        } catch (YarlDeploymentException $e) {
            echo "exception ", $e->getCode(), " ", $e->getMessage(), "\n";
        }
    }', ['yarl_deployment.log_verbosity_level' => 4]);
fake_daemon_stop($daemon);

$sections = preg_split('/^== \d+\n/m', $output);
array_shift($sections);
$i = 0;
foreach ($cases as $name => $answer) {
    $lines = array_map('rtrim', explode("\n", rtrim($sections[$i++] ?? '')));
    $log = preg_grep('/^\[ERROR\]|^\[DBG2\] Creating deployment product|^\[DBG1\] Creating DeploymentApplicationObject/', $lines);
    $outcomes = preg_grep('/^(result|exception) /', $lines);
    $outcome = (string) end($outcomes);
    if (str_starts_with($outcome, 'result '))
        $outcome = 'result ' . base64_decode(substr($outcome, 7));
    [$expectedLog, $expectedOutcome] = expected($answer);
    $expectedLog = array_map(fn($line) => rtrim(as_logged($line)), $expectedLog);
    $alike = !str_starts_with($outcome, 'result ') || in_array('copies alike', $lines, true);
    if ($outcome === $expectedOutcome && array_values($log) === $expectedLog && $alike) {
        echo "$name: same\n";
        continue;
    }
    echo "$name: DIFFERS\n  answer: ", json_encode($answer, JSON_INVALID_UTF8_SUBSTITUTE), "\n";
    echo "  module:   $outcome\n  expected: $expectedOutcome\n", $alike ? '' : "  copies differ\n";
    echo "  module log:   ", implode(' | ', $log), "\n  expected log: ", implode(' | ', $expectedLog), "\n";
}
?>
--EXPECT--
daemon answer, 3 products: same
daemon answer, 40 products: same
versions as a list: same
versions empty: same
blanks everywhere: same
members in another order: same
other members skipped: same
empty object: same
empty list: same
non-ASCII UTF-8: same
escapes: same
escaped backslash before u: same
NUL escapes: same
lone high surrogate in a name: same
lone low surrogate in a name: same
high surrogate twice: same
lone surrogate in a product key: same
lone surrogate in userParams: same
surrogate pair at the end of a key: same
invalid UTF-8 in a name: same
invalid UTF-8 in userParams: same
overlong UTF-8: same
UTF-8 surrogate bytes: same
UTF-8 beyond U+10FFFF: same
control character in a string: same
answer starts with a byte order mark: same
texts start with byte order marks: same
escaped byte order marks: same
numeric texts with byte order marks: same
32-bit limits: same
lowest 32-bit: same
negative zero: same
64-bit lastUpdated: same
64-bit status: same
huge integer: same
huge integer in userParams: same
float status: same
float lastUpdated: same
float beyond 64 bits: same
minus without digits: same
minus without digits in userParams: same
minus before a fraction: same
minus inside strings of userParams: same
leading zero: same
nesting 14 deep in userParams: same
nesting 25 deep in userParams: same
nesting 600 deep in userParams: same
repeated product key: same
repeated version key: same
repeated key of a left-out version: same
repeated product member: same
repeated versions member: same
repeated version member: same
repeated base URL under other keys: same
repeated version text under other keys: same
repeated unknown member: same
numeric base URLs: same
numeric product keys: same
empty base URLs: same
product without name: same
product without versions: same
version without userParams: same
version without lastUpdated: same
version without members: same
parameter sets null: same
numbers as texts: same
float as text: same
booleans as texts: same
false as base URL: same
null as a name: same
list as a name: same
object as a base URL: same
text as status: same
text with digits first as lastUpdated: same
boolean status: same
null status: same
list as status: same
versions as text: same
versions as null: same
version as text: same
version as list: same
product as text: same
product as list: same
products as a list: same
text: same
number: same
null: same
empty text: same
trailing text: same
form feed as a blank: same
form feed inside an answer: same
cut short: same
uppercase literal: same
