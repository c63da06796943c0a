--TEST--
YarlDeploymentPackage::getInfo: name, version, icon bytes, EULA text and user data, also for packages that cannot be read
--FILE--
<?php
require __DIR__ . '/include/packages.inc';
$fixtures = getenv('YARL_SOURCE_DIR') . '/src/common/package/tests/fixtures';

$info = (new YarlDeploymentPackage(package_zip('full')))->getInfo();
var_dump(array_keys($info));
var_dump($info['name'], $info['version'], $info['userData']);
// The icon holds NUL bytes; the EULA is UTF-8 and reaches the script as the same bytes.
var_dump($info['icon'] === file_get_contents("$fixtures/full/images/icon.png"));
var_dump($info['eulaContent'] === file_get_contents("$fixtures/full/docs/legal/eula.txt"));

// Name and version of a package whose descriptor names a missing EULA are kept.
$cases = ['minimal', 'eula_missing', 'no_descriptor', 'not_a_zip.zip', 'latin1_eula', 'non_ascii_prereqs'];
foreach ($cases as $name) {
    $info = (new YarlDeploymentPackage(package_zip($name)))->getInfo();
    echo "$name: ", json_encode($info, JSON_UNESCAPED_UNICODE), "\n";
}
$info = (new YarlDeploymentPackage(package_work_dir() . '/missing.zip'))->getInfo();
echo 'missing file: ', json_encode($info), "\n";
?>
--EXPECTF--
array(5) {
  [0]=>
  string(4) "name"
  [1]=>
  string(7) "version"
  [2]=>
  string(4) "icon"
  [3]=>
  string(11) "eulaContent"
  [4]=>
  string(8) "userData"
}
string(9) "Yarl Shop"
string(5) "2.1.0"
array(0) {
}
bool(true)
bool(true)
minimal: {"name":"Minimal","version":"0.1","icon":"","eulaContent":"","userData":[]}
[%s ERROR] Unable to read eula file at docs/missing.txt. the package holds no member docs/missing.txt%w
eula_missing: {"name":"Missing EULA","version":"1.0","icon":"","eulaContent":"","userData":[]}
[%s ERROR] %s/no_descriptor.zip holds no package_descriptor.xml%w
no_descriptor: {"name":"","version":"","icon":"","eulaContent":"","userData":[]}
[%s ERROR] %s/not_a_zip.zip is not a zip archive%w
not_a_zip.zip: {"name":"","version":"","icon":"","eulaContent":"","userData":[]}
latin1_eula: {"name":"Latin-1 EULA","version":"1.0","icon":"","eulaContent":"Licence acceptée","userData":[]}
non_ascii_prereqs: {"name":"Café 日本","version":"1.0","icon":"","eulaContent":"","userData":[]}
[%s ERROR] Can't read package file %s/missing.zip.%w
missing file: {"name":"","version":"","icon":"","eulaContent":"","userData":[]}
