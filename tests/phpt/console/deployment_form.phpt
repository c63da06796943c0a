--TEST--
Deployment console: the form built from a form description reads odd ids, keeps hidden values, and checks choices and required fields
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/console/lib/Html.php';
require getenv('YARL_SOURCE_DIR') . '/console/lib/DeploymentForm.php';

// Ids with dots, brackets and quotes; a value with an equals sign; a label line without a
// type (no element); a type the form does not know.
$form = DeploymentForm::fromDescription([
    '; Dotted',
    'elements.db.host.options.label="Host:"',
    'elements.db.host.options.required=true',
    'elements.db.host.options.value="a=b"',
    'elements.db.host.type="text"',
    '',
    'elements.x]["y.options.label="Odd:"',
    'elements.x]["y.options.required=false',
    'elements.x]["y.options.multiOptions.one="one"',
    'elements.x]["y.options.multiOptions.t=o="t=o"',
    'elements.x]["y.type="select"',
    '',
    'elements.secret.type="hidden"',
    'elements.secret.options.value="kept"',
    '',
    'elements.agree.options.label="Agree:"',
    'elements.agree.options.required=true',
    'elements.agree.type="checkbox"',
    '',
    'elements.orphan.options.label="No type:"',
    'elements.date.options.label="Date:"',
    'elements.date.type="date"',
]);

echo "defaults:\n";
var_dump($form->values(null));

$cases = [
    'all filled' => ['p0' => 'db1', 'p1' => 't=o', 'p2' => 'forged', 'p3' => '1'],
    'nothing sent' => [],
    'blank host, unknown choice, array for a text' => ['p0' => '   ', 'p1' => 'three'],
    'array instead of text' => ['p0' => ['x'], 'p1' => 'one', 'p3' => '1'],
];
foreach ($cases as $name => $posted) {
    $values = $form->values($posted);
    echo "$name: ", json_encode($values), ' ', json_encode($form->errors($values)), "\n";
}

$html = $form->html($form->values(['p0' => '"><b>x</b>']), ['db.host' => 'Bad <host>']);
echo str_contains($html, 'value="&quot;&gt;&lt;b&gt;x&lt;/b&gt;"') ? "value escaped\n" : $html;
echo str_contains($html, 'Bad &lt;host&gt;') ? "message escaped\n" : $html;
echo str_contains($html, '<option value="t=o">t=o</option>') ? "option with =\n" : $html;
echo substr_count($html, '<input type="hidden" name="p2" value="kept">'), " hidden input\n";
?>
--EXPECT--
defaults:
array(4) {
  ["db.host"]=>
  string(3) "a=b"
  ["x]["y"]=>
  string(0) ""
  ["secret"]=>
  string(4) "kept"
  ["agree"]=>
  string(0) ""
}
all filled: {"db.host":"db1","x][\"y":"t=o","secret":"kept","agree":"1"} []
nothing sent: {"db.host":"","x][\"y":"","secret":"kept","agree":"0"} {"db.host":"This field is required.","agree":"This box must be ticked."}
blank host, unknown choice, array for a text: {"db.host":"   ","x][\"y":"three","secret":"kept","agree":"0"} {"db.host":"This field is required.","x][\"y":"Choose one of the listed values.","agree":"This box must be ticked."}
array instead of text: {"db.host":"","x][\"y":"one","secret":"kept","agree":"1"} {"db.host":"This field is required."}
value escaped
message escaped
option with =
1 hidden input
