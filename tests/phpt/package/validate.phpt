--TEST--
YarlDeploymentPackage::validate: true for a readable package, otherwise the handler's code and reason
--FILE--
<?php
require __DIR__ . '/include/packages.inc';

var_dump((new YarlDeploymentPackage(package_zip('full')))->validate());
var_dump((new YarlDeploymentPackage(package_zip('minimal')))->validate());

// Every failure is a file error with a reason: no descriptor, no zip archive, a missing
// EULA member, a path leaving the package.
$cases = [package_work_dir() . '/missing.zip', package_zip('no_descriptor'), package_zip('not_a_zip.zip'),
          package_zip('eula_missing'), package_zip('hostile_dotdot_eula')];
foreach ($cases as $path) {
    try {
        (new YarlDeploymentPackage($path))->validate();
        echo "no exception\n";
    } catch (YarlDeploymentException $e) {
        echo $e->getCode(), ': [', work_relative($e->getMessage()), "]\n";
    }
}
?>
--EXPECTF--
bool(true)
bool(true)
[%s ERROR] Can't read package file %s/missing.zip.%w
[%s ERROR] Error reading package file %s/missing.zip. Can't read package file %s/missing.zip.%w
8: [Error reading package file WORK/missing.zip. Can't read package file WORK/missing.zip.]
[%s ERROR] %s/no_descriptor.zip holds no package_descriptor.xml%w
[%s ERROR] Error reading package file %s/no_descriptor.zip. %s/no_descriptor.zip holds no package_descriptor.xml%w
8: [Error reading package file WORK/no_descriptor.zip. WORK/no_descriptor.zip holds no package_descriptor.xml]
[%s ERROR] %s/not_a_zip.zip is not a zip archive%w
[%s ERROR] Error reading package file %s/not_a_zip.zip. %s/not_a_zip.zip is not a zip archive%w
8: [Error reading package file %s/src/common/package/tests/fixtures/not_a_zip.zip. %s/src/common/package/tests/fixtures/not_a_zip.zip is not a zip archive]
[%s ERROR] Unable to read eula file at docs/missing.txt. the package holds no member docs/missing.txt%w
[%s ERROR] Error reading package file %s/eula_missing.zip. Unable to read eula file at docs/missing.txt. the package holds no member docs/missing.txt%w
8: [Error reading package file WORK/eula_missing.zip. Unable to read eula file at docs/missing.txt. the package holds no member docs/missing.txt]
[%s ERROR] Unable to read eula file at docs/../../outside_eula.txt. The path must be relative and must not contain "..".%w
[%s ERROR] Error reading package file %s/hostile_dotdot_eula.zip. Unable to read eula file at docs/../../outside_eula.txt. The path must be relative and must not contain "..".%w
8: [Error reading package file WORK/hostile_dotdot_eula.zip. Unable to read eula file at docs/../../outside_eula.txt. The path must be relative and must not contain "..".]
