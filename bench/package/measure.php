<?php
// One timed inspection of a deployment package, in a process of its own so that nothing
// from an earlier round is held in memory. Prints the elapsed nanoseconds.
//
// measure.php ours|ziparchive <package.zip>
//   ours:       YarlDeploymentPackage: construction, getInfo(), getRequiredParams()
//   ziparchive: ZipArchive::open, getFromName of descriptor, EULA and icon, and
//               simplexml_load_string of the descriptor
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

[, $side, $path] = $argv;
$inspect = ['ours' => 'inspect_ours', 'ziparchive' => 'inspect_ziparchive'][$side];
$start = hrtime(true);
$result = $inspect($path);
$elapsed = hrtime(true) - $start;

$expected = ['Benchmark Shop', 20 * 1024, 10 * 1024, 10];
if ($result !== $expected) {
    fwrite(STDERR, "$side read " . json_encode($result) . ", expected " . json_encode($expected) . "\n");
    exit(1);
}
echo $elapsed, "\n";
