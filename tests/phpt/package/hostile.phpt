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
// Files a package must not reach: one in the temporary directory, and two that links in
// packages point to.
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
    // Opening a FIFO for reading would wait for a writer forever.
    'FIFO as package' => make_fifo("$work/fifo.zip"),
    'directory as package' => "$work/tmp",
    'deeply nested descriptor' => build_package('deep', ['package_descriptor.xml' => str_repeat('<a>', 100000)]),
    'too many parameters' => build_package('many_parameters', ['package_descriptor.xml' => descriptor(
        '<parameters>' . str_repeat('<p id="x" type="string"/>', 10001) . '</parameters>')]),
];
function make_fifo(string $path): string
{
    exec('mkfifo ' . escapeshellarg($path), $output, $status);
    return $status === 0 ? $path : 'mkfifo failed';
}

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

// Nothing was created, changed or removed, and no temporary directory was made.
var_dump(file_get_contents("$work/tmp/outside_eula.txt"), file_get_contents("$work/secret.txt"));
print_r(array_values(preg_grep('#^(src/|[^/]*\.zip$)#', tree_files($work), PREG_GREP_INVERT)));
?>
--EXPECTF--
[%s ERROR] Unable to read eula file at eula.txt; touch pwned_semicolon $(touch pwned_substitution) `touch pwned_backtick` | touch pwned_pipe. the package holds no member eula.txt; touch pwned_semicolon $(touch pwned_substitution) `touch pwned_backtick` | touch pwned_pipe%w
shell characters: name 'Shell characters', version '1.0', EULA 0 bytes, icon 0 bytes
[%s ERROR] Error reading package file %s/hostile_shell.zip. Unable to read eula file at eula.txt; touch pwned_semicolon $(touch pwned_substitution) `touch pwned_backtick` | touch pwned_pipe. the package holds no member eula.txt; touch pwned_semicolon $(touch pwned_substitution) `touch pwned_backtick` | touch pwned_pipe%w
  8: Error reading package file WORK/hostile_shell.zip. Unable to read eula file at eula.txt; touch pwned_semicolon $(touch pwned_substitution) `touch pwned_backtick` | touch pwned_pipe. the package holds no member eula.txt; touch pwned_semicolon $(touch pwned_substitution) `touch pwned_backtick` | touch pwned_pipe
[%s ERROR] Unable to read eula file at -:. the package holds no member -:%w
option as member: name 'Option as member', version '1.0', EULA 0 bytes, icon 0 bytes
[%s ERROR] Error reading package file %s/hostile_option.zip. Unable to read eula file at -:. the package holds no member -:%w
  8: Error reading package file WORK/hostile_option.zip. Unable to read eula file at -:. the package holds no member -:
[%s ERROR] Unable to read eula file at docs/../../outside_eula.txt. The path must be relative and must not contain "..".%w
dot-dot EULA: name 'Dot dot', version '1.0', EULA 0 bytes, icon 0 bytes
[%s ERROR] Error reading package file %s/hostile_dotdot_eula.zip. Unable to read eula file at docs/../../outside_eula.txt. The path must be relative and must not contain "..".%w
  8: Error reading package file WORK/hostile_dotdot_eula.zip. Unable to read eula file at docs/../../outside_eula.txt. The path must be relative and must not contain "..".
[%s ERROR] Unable to read icon file at /etc/hostname. The path must be relative and must not contain "..".%w
absolute icon: name 'Absolute icon', version '1.0', EULA 0 bytes, icon 0 bytes
[%s ERROR] Error reading package file %s/hostile_absolute_icon.zip. Unable to read icon file at /etc/hostname. The path must be relative and must not contain "..".%w
  8: Error reading package file WORK/hostile_absolute_icon.zip. Unable to read icon file at /etc/hostname. The path must be relative and must not contain "..".
[%s ERROR] Unable to read eula file at %s/secret.txt. The path must be relative and must not contain "..".%w
absolute EULA: name 'Hostile', version '', EULA 0 bytes, icon 0 bytes
[%s ERROR] Error reading package file %s/absolute_eula.zip. Unable to read eula file at %s/secret.txt. The path must be relative and must not contain "..".%w
  8: Error reading package file WORK/absolute_eula.zip. Unable to read eula file at WORK/secret.txt. The path must be relative and must not contain "..".
[%s ERROR] Unable to read eula file at eula.txt. member eula.txt is a symbolic link%w
EULA link: name 'Hostile', version '', EULA 0 bytes, icon 0 bytes
[%s ERROR] Error reading package file %s/link_eula.zip. Unable to read eula file at eula.txt. member eula.txt is a symbolic link%w
  8: Error reading package file WORK/link_eula.zip. Unable to read eula file at eula.txt. member eula.txt is a symbolic link
[%s ERROR] Unable read descriptor file package_descriptor.xml. member package_descriptor.xml is a symbolic link%w
descriptor link: name '', version '', EULA 0 bytes, icon 0 bytes
[%s ERROR] Error reading package file %s/link_descriptor.zip. Unable read descriptor file package_descriptor.xml. member package_descriptor.xml is a symbolic link%w
  8: Error reading package file WORK/link_descriptor.zip. Unable read descriptor file package_descriptor.xml. member package_descriptor.xml is a symbolic link
[%s ERROR] Unable to read eula file at big.txt. member big.txt is larger than 16777216 bytes%w
oversized EULA: name 'Hostile', version '', EULA 0 bytes, icon 0 bytes
[%s ERROR] Error reading package file %s/oversized_eula.zip. Unable to read eula file at big.txt. member big.txt is larger than 16777216 bytes%w
  8: Error reading package file WORK/oversized_eula.zip. Unable to read eula file at big.txt. member big.txt is larger than 16777216 bytes
[%s ERROR] %s/fifo.zip is not a regular file%w
FIFO as package: name '', version '', EULA 0 bytes, icon 0 bytes
[%s ERROR] Error reading package file %s/fifo.zip. %s/fifo.zip is not a regular file%w
  8: Error reading package file WORK/fifo.zip. WORK/fifo.zip is not a regular file
[%s ERROR] %s/tmp is not a regular file%w
directory as package: name '', version '', EULA 0 bytes, icon 0 bytes
[%s ERROR] Error reading package file %s/tmp. %s/tmp is not a regular file%w
  8: Error reading package file WORK/tmp. WORK/tmp is not a regular file
[%s ERROR] Unable read descriptor file package_descriptor.xml. Bad XML file at package_descriptor.xml. Its elements are nested more than 64 levels deep.%w
deeply nested descriptor: name '', version '', EULA 0 bytes, icon 0 bytes
[%s ERROR] Error reading package file %s/deep.zip. Unable read descriptor file package_descriptor.xml. Bad XML file at package_descriptor.xml. Its elements are nested more than 64 levels deep.%w
  8: Error reading package file WORK/deep.zip. Unable read descriptor file package_descriptor.xml. Bad XML file at package_descriptor.xml. Its elements are nested more than 64 levels deep.
[%s ERROR] Unable read descriptor file package_descriptor.xml. Bad XML file at package_descriptor.xml. It declares more than 10000 parameters.%w
too many parameters: name '', version '', EULA 0 bytes, icon 0 bytes
[%s ERROR] Error reading package file %s/many_parameters.zip. Unable read descriptor file package_descriptor.xml. Bad XML file at package_descriptor.xml. It declares more than 10000 parameters.%w
  8: Error reading package file WORK/many_parameters.zip. Unable read descriptor file package_descriptor.xml. Bad XML file at package_descriptor.xml. It declares more than 10000 parameters.
string(8) "SECRET 1"
string(8) "SECRET 2"
Array
(
    [0] => outside_descriptor.xml
    [1] => secret.txt
    [2] => tmp/outside_eula.txt
)
