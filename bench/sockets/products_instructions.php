<?php
// One side of the getProducts instruction count (bench/sockets/products_instructions.sh):
// CALLS getProducts() calls through the module, or CALLS exchanges of the same request in
// plain PHP (ext/sockets) decoded with json_decode to arrays, against a fixed-answer server.
//
//   php products_instructions.php module|json_decode SOCKET_PATH CALLS
[, $variant, $path, $calls] = $argv;

function exchange(string $path): string
{
    $socket = socket_create(AF_UNIX, SOCK_STREAM, 0);
    if ($socket === false || !socket_connect($socket, $path))
        exit("cannot connect to $path\n");
    $request = '{"cmd":"getProducts"}';
    socket_write($socket, strlen($request) . ':' . $request);
    $received = '';
    while (($chunk = socket_read($socket, 65536, PHP_BINARY_READ)) !== false && $chunk !== '')
        $received .= $chunk;
    socket_close($socket);
    $colon = strpos($received, ':');
    return substr($received, $colon + 1, (int) substr($received, 0, $colon));
}

$manager = new YarlDeploymentManager("unix://$path");
$count = 0;
for ($i = 0; $i < (int) $calls; $i++) {
    $products = $variant === 'module' ? $manager->getProducts() : json_decode(exchange($path), true);
    $count += count($products);
}
echo $count, "\n";
