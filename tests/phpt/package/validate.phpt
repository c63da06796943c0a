--TEST--
YarlDeploymentPackage::validate: true for a readable package, otherwise the handler's code and reason
--FILE--
<?php
require __DIR__ . '/include/packages.inc';

var_dump((new YarlDeploymentPackage(package_zip('full')))->validate());
var_dump((new YarlDeploymentPackage(package_zip('minimal')))->validate());

// A failing unpacking step (no descriptor, no zip archive, a missing EULA member) sets no
// error of its own: code 0 and nothing after the full stop.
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
[%s ERROR] Error reading package file %s/no_descriptor.zip.%w
0: [Error reading package file WORK/no_descriptor.zip. ]
[%s ERROR] Error reading package file %s/not_a_zip.zip.%w
0: [Error reading package file %s/src/common/package/tests/fixtures/not_a_zip.zip. ]
[%s ERROR] Error reading package file %s/eula_missing.zip.%w
0: [Error reading package file WORK/eula_missing.zip. ]
[%s ERROR] Unable to read eula file at %s/docs/../../outside_eula.txt. The path must be relative and must not contain "..".%w
[%s ERROR] Error reading package file %s/hostile_dotdot_eula.zip. Unable to read eula file at %s/docs/../../outside_eula.txt. The path must be relative and must not contain "..".%w
8: [Error reading package file WORK/hostile_dotdot_eula.zip. Unable to read eula file at WORK/tmp/yarl_%s/docs/../../outside_eula.txt. The path must be relative and must not contain "..".]
