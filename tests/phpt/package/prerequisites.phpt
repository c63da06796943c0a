--TEST--
YarlDeploymentPackage::getPrerequisites: the descriptor's raw dependencies block, whole and as the same UTF-8 bytes
--FILE--
<?php
require __DIR__ . '/include/packages.inc';
$fixtures = getenv('YARL_SOURCE_DIR') . '/src/common/package/tests/fixtures';

foreach (['full', 'non_ascii_prereqs'] as $name) {
    $descriptor = file_get_contents("$fixtures/$name/package_descriptor.xml");
    preg_match('#<dependencies>.*</dependencies>#s', $descriptor, $block);
    $prerequisites = (new YarlDeploymentPackage(package_zip($name)))->getPrerequisites();
    var_dump($prerequisites === $block[0]);
}
echo $prerequisites, "\n";

foreach (['minimal', 'no_descriptor'] as $name) {
    var_dump((new YarlDeploymentPackage(package_zip($name)))->getPrerequisites());
}
?>
--EXPECTF--
bool(true)
bool(true)
<dependencies>
    <note>Für PHP ≥ 5.2 — 日本語</note>
  </dependencies>
string(0) ""
[%s ERROR] %s/no_descriptor.zip holds no package_descriptor.xml%w
string(0) ""
