--TEST--
YarlDeploymentPackage: reading a package starts no process, not even the unzip program
--FILE--
<?php
require __DIR__ . '/include/packages.inc';

// A fake unzip that records every start, found first on the command search path and in
// the working directory.
$bin = package_work_dir() . '/bin';
mkdir($bin);
file_put_contents("$bin/unzip", "#!/bin/sh\necho \"\$@\" >> '$bin/started'\nexit 9\n");
chmod("$bin/unzip", 0755);
putenv("PATH=$bin:" . getenv('PATH'));
chdir($bin);
exec('unzip -v');
var_dump(file_get_contents("$bin/started"));
unlink("$bin/started");

foreach (['full', 'eula_missing', 'no_descriptor', 'hostile_shell'] as $name) {
    $package = new YarlDeploymentPackage(package_zip($name));
    $info = $package->getInfo();
    $package->getPrerequisites();
    $package->getRequiredParams();
    try {
        $package->validate();
        echo "$name: '{$info['name']}' read\n";
    } catch (YarlDeploymentException $e) {
        echo "$name: '{$info['name']}' not read\n";
    }
}
var_dump(file_exists("$bin/started"), tree_files($bin));
?>
--EXPECTF--
string(3) "-v
"
full: 'Yarl Shop' read
[%s ERROR] Unable to read eula file at docs/missing.txt. the package holds no member docs/missing.txt%w
[%s ERROR] Error reading package file %s/eula_missing.zip. Unable to read eula file at docs/missing.txt. the package holds no member docs/missing.txt%w
eula_missing: 'Missing EULA' not read
[%s ERROR] %s/no_descriptor.zip holds no package_descriptor.xml%w
[%s ERROR] Error reading package file %s/no_descriptor.zip. %s/no_descriptor.zip holds no package_descriptor.xml%w
no_descriptor: '' not read
[%s ERROR] Unable to read eula file at eula.txt; %s the package holds no member eula.txt; %s%w
[%s ERROR] Error reading package file %s/hostile_shell.zip. Unable to read eula file at eula.txt; %s%w
hostile_shell: 'Shell characters' not read
bool(false)
array(1) {
  [0]=>
  string(5) "unzip"
}
