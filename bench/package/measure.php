<?php
// Timed inspections of a deployment package. Prints the elapsed nanoseconds.
//
// measure.php ours|ziparchive <package.zip>[,<package.zip>...] [<inspections>]
//   ours:       YarlDeploymentPackage: construction, getInfo(), getRequiredParams()
//   ziparchive: ZipArchive::open, getFromName of descriptor, EULA and icon, and
//               simplexml_load_string of the descriptor
// Without a count: one inspection, the first of a fresh process. With a count: as a
// long-running server would serve requests, that many inspections one after the other in
// this process, each with new objects, after as many untimed ones; prints the median.
// Several packages are inspected in turn, one per inspection.
// The results are checked after the clock stops, so that a failed read never passes for
// a fast one.

const DESCRIPTOR = 'package_descriptor.xml';
const EULA = 'docs/legal/eula.txt';
const ICON = 'images/icon.png';

function inspect_ours(string $path): array
{
    $package = new YarlDeploymentPackage($path);
    $info = $package->getInfo();
    $lines = $package->getRequiredParams();
    return [$info['name'], strlen($info['eulaContent']), strlen($info['icon']),
            count(array_filter($lines, fn($line) => str_starts_with($line, ';')))];
}

function inspect_ziparchive(string $path): array
{
    $zip = new ZipArchive();
    if ($zip->open($path, ZipArchive::RDONLY) !== true) {
        return [];
    }
    $descriptor = simplexml_load_string($zip->getFromName(DESCRIPTOR));
    $eula = $zip->getFromName(EULA);
    $icon = $zip->getFromName(ICON);
    $zip->close();
    return [(string) $descriptor->name, strlen($eula), strlen($icon), count($descriptor->parameters->parameter)];
}

function timed(callable $inspect, string $path, string $side): int
{
    $start = hrtime(true);
    $result = $inspect($path);
    $elapsed = hrtime(true) - $start;
    $expected = ['Benchmark Shop', 20 * 1024, 10 * 1024, 10];
    if ($result !== $expected) {
        fwrite(STDERR, "$side read " . json_encode($result) . ", expected " . json_encode($expected) . "\n");
        exit(1);
    }
    return $elapsed;
}

$side = $argv[1];
$paths = explode(',', $argv[2]);
$count = (int) ($argv[3] ?? 0);
$inspect = ['ours' => 'inspect_ours', 'ziparchive' => 'inspect_ziparchive'][$side];
if ($count === 0) {
    echo timed($inspect, $paths[0], $side), "\n";
    exit(0);
}
for ($i = 0; $i < $count; $i++) {
    timed($inspect, $paths[$i % count($paths)], $side);
}
$times = [];
for ($i = 0; $i < $count; $i++) {
    $times[] = timed($inspect, $paths[$i % count($paths)], $side);
}
sort($times);
echo $times[intdiv($count, 2)], "\n";
