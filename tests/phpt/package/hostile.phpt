--TEST--
YarlDeploymentPackage: hostile packages run nothing and read, write or delete nothing outside their directory
--FILE--
<?php
require __DIR__ . '/include/packages.inc';

$work = package_work_dir();
chdir($work);
function descriptor(string $members): string
{
    return "<?xml version=\"1.0\"?>\n<package_descriptor><name>Hostile</name>$members</package_descriptor>\n";
}
// Files a package must not reach: one beside the handler's temporary directories, and two
// that links in packages point to.
file_put_contents("$work/tmp/outside_eula.txt", 'SECRET 1');
file_put_contents("$work/secret.txt", 'SECRET 2');
file_put_contents("$work/outside_descriptor.xml", descriptor('<version><release>6.6.6</release></version>'));

$packages = [
    'shell characters' => package_zip('hostile_shell'),
    'option as member' => package_zip('hostile_option'),
    'dot-dot EULA' => package_zip('hostile_dotdot_eula'),
    'absolute icon' => package_zip('hostile_absolute_icon'),
    'absolute EULA' => build_package('absolute_eula', ['package_descriptor.xml' => descriptor("<eula>$work/secret.txt</eula>")]),
    'EULA link' => build_package('link_eula', ['package_descriptor.xml' => descriptor('<eula>eula.txt</eula>')],
                                 ['eula.txt' => "$work/secret.txt"]),
    'descriptor link' => build_package('link_descriptor', [], ['package_descriptor.xml' => "$work/outside_descriptor.xml"]),
    'oversized EULA' => build_package('oversized_eula', ['package_descriptor.xml' => descriptor('<eula>big.txt</eula>'),
                                                         'big.txt' => str_repeat(' ', 16 * 1024 * 1024 + 1)]),
];
foreach ($packages as $case => $path) {
    $package = new YarlDeploymentPackage($path);
    $info = $package->getInfo();
    echo "$case: name '{$info['name']}', version '{$info['version']}', EULA ", strlen($info['eulaContent']),
        ' bytes, icon ', strlen($info['icon']), " bytes\n";
    try {
        $package->validate();
    } catch (YarlDeploymentException $e) {
        echo '  ', $e->getCode(), ': ', preg_replace('#WORK/tmp/yarl_\w+#', 'TEMP', work_relative($e->getMessage())), "\n";
    }
}

// Nothing was created, changed or removed outside the temporary directories, which hold
// no files (only the sub-folders made for members in sub-folders).
var_dump(file_get_contents("$work/tmp/outside_eula.txt"), file_get_contents("$work/secret.txt"));
print_r(array_values(preg_grep('#^(src/|[^/]*\.zip$)#', tree_files($work), PREG_GREP_INVERT)));
?>
--EXPECTF--
shell characters: name 'Shell characters', version '1.0', EULA 0 bytes, icon 0 bytes
[%s ERROR] Error reading package file %s.zip.%w
  0: Error reading package file WORK/hostile_shell.zip. 
option as member: name 'Option as member', version '1.0', EULA 0 bytes, icon 0 bytes
[%s ERROR] Error reading package file %s.zip.%w
  0: Error reading package file WORK/hostile_option.zip. 
[%s ERROR] Unable to read eula file at %s/docs/../../outside_eula.txt. The path must be relative and must not contain "..".%w
dot-dot EULA: name 'Dot dot', version '1.0', EULA 0 bytes, icon 0 bytes
[%s ERROR] Error reading package file %s.zip. Unable to read eula file at %s/docs/../../outside_eula.txt. The path must be relative and must not contain "..".%w
  8: Error reading package file WORK/hostile_dotdot_eula.zip. Unable to read eula file at TEMP/docs/../../outside_eula.txt. The path must be relative and must not contain "..".
[%s ERROR] Unable to read icon file at %s. The path must be relative and must not contain "..".%w
absolute icon: name 'Absolute icon', version '1.0', EULA 0 bytes, icon 0 bytes
[%s ERROR] Error reading package file %s.zip. Unable to read icon file at %s. The path must be relative and must not contain "..".%w
  8: Error reading package file WORK/hostile_absolute_icon.zip. Unable to read icon file at TEMP//etc/hostname. The path must be relative and must not contain "..".
[%s ERROR] Unable to read eula file at %s/secret.txt. The path must be relative and must not contain "..".%w
absolute EULA: name 'Hostile', version '', EULA 0 bytes, icon 0 bytes
[%s ERROR] Error reading package file %s.zip. Unable to read eula file at %s/secret.txt. The path must be relative and must not contain "..".%w
  8: Error reading package file WORK/absolute_eula.zip. Unable to read eula file at TEMP/WORK/secret.txt. The path must be relative and must not contain "..".
EULA link: name 'Hostile', version '', EULA 0 bytes, icon 0 bytes
[%s ERROR] Error reading package file %s.zip.%w
  0: Error reading package file WORK/link_eula.zip. 
descriptor link: name '', version '', EULA 0 bytes, icon 0 bytes
[%s ERROR] Error reading package file %s.zip.%w
  0: Error reading package file WORK/link_descriptor.zip. 
[%s ERROR] YDPackageHandler::unZip:: member big.txt is larger than 16777216 bytes%w
oversized EULA: name 'Hostile', version '', EULA 0 bytes, icon 0 bytes
[%s ERROR] Error reading package file %s.zip. YDPackageHandler::unZip:: member big.txt is larger than 16777216 bytes%w
  8: Error reading package file WORK/oversized_eula.zip. YDPackageHandler::unZip:: member big.txt is larger than 16777216 bytes
string(8) "SECRET 1"
string(8) "SECRET 2"
Array
(
    [0] => outside_descriptor.xml
    [1] => secret.txt
    [2] => tmp/outside_eula.txt
)
