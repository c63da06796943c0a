--TEST--
Deployment console: the fleet table shows each node's state of every version, escapes the daemon's texts and marks nodes that are not live
--FILE--
<?php
require getenv('YARL_SOURCE_DIR') . '/console/lib/Html.php';
require getenv('YARL_SOURCE_DIR') . '/console/lib/FleetTable.php';

// The table as text: a line per row, " | " between cells, the classes of rows and cells
// in brackets, line breaks as " / ".
function grid(string $html): string {
    preg_match_all('~<tr( class="([^"]*)")?>(.*?)</tr>~s', $html, $rows, PREG_SET_ORDER);
    $lines = [];
    foreach ($rows as [, , $rowClass, $row]) {
        preg_match_all('~<t[hd]( class="([^"]*)")?[^>]*>(.*?)</t[hd]>~s', $row, $cells, PREG_SET_ORDER);
        $lines[] = ($rowClass !== '' ? "[$rowClass] " : '') . implode(' | ', array_map(
            fn($cell) => ($cell[2] !== '' ? "[{$cell[2]}] " : '') . preg_replace('~\s+~', ' ', html_entity_decode(
                strip_tags(str_replace(['<br>', '<br />'], ' / ', $cell[3])), ENT_QUOTES)), $cells));
    }
    return implode("\n", $lines) . "\n";
}

$reason = "hash mismatch: \"<script>alert(1)</script>\" & <b>größer</b>\nnothing activated";
$fleet = [
    ['name' => 'web2', 'secondsSinceHeartbeat' => 7300, 'live' => false, 'versions' => [
        '/shop@1.10' => ['state' => 'fetching', 'reason' => '']]],
    ['name' => 'web1 <i>', 'secondsSinceHeartbeat' => 3, 'live' => true, 'versions' => [
        '/shop@1.9' => ['state' => 'active', 'reason' => ''],
        '/shop@1.10' => ['state' => 'failed', 'reason' => $reason],
        '/blog@2' => ['state' => 'staged', 'reason' => ''],
        '/shop@1.8' => ['state' => 'inactive', 'reason' => ''],
        '/wiki@1' => ['state' => 'failed', 'reason' => '']]],
    ['name' => 'web3', 'secondsSinceHeartbeat' => 200, 'live' => true, 'versions' => []],
];
$html = FleetTable::html($fleet);
echo grid($html);
preg_match('~<p class="fleet-summary">(.*?)</p>~', $html, $summary);
echo $summary[1], "\n";
// The daemon's texts never become markup; a reason keeps its lines.
var_dump(preg_match('~<(script|b|i)>~', $html),
         str_contains($html, '&quot;&lt;script&gt;alert(1)&lt;/script&gt;&quot; &amp; &lt;b&gt;größer&lt;/b&gt;<br />'),
         str_contains($html, 'web1 &lt;i&gt;'));

echo "one node:\n", grid(FleetTable::html([['name' => 'host', 'secondsSinceHeartbeat' => 0, 'live' => true,
    'versions' => ['/shop@1.0' => ['state' => 'active', 'reason' => '']]]]));
echo "no nodes:\n", FleetTable::html([]), "\n";
?>
--EXPECT--
Node | /blog@2 | /shop@1.10 | /shop@1.9 | /shop@1.8 | /wiki@1
[node] web1 <i> / last heartbeat 3 s ago | [state staged] staged | [state failed] failed / hash mismatch: "<script>alert(1)</script>" & <b>größer</b> / nothing activated | [state active] ● active | [state inactive] inactive | [state failed] failed / No reason was given.
[node not-live] web2 not live / last heartbeat 2 h ago | [state] – | [state fetching] fetching | [state] – | [state] – | [state] –
[node] web3 / last heartbeat 3 min ago | [state] – | [state] – | [state] – | [state] – | [state] –
3 nodes, 1 not live.
int(0)
bool(true)
bool(true)
one node:
Node | /shop@1.0
[node] host / last heartbeat 0 s ago | [state active] ● active
no nodes:
<p class="empty">No node has reported to the fleet yet.</p>
