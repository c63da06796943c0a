<?php
declare(strict_types=1);

// The fleet as a table: a row per node, a column per application version, each cell the
// version's state on that node. Everything the daemon sent goes through h().
final class FleetTable
{
    // $nodes as YarlDeploymentManager::getNodes() gives them.
    public static function html(array $nodes): string
    {
        if ($nodes === []) {
            return '<p class="empty">No node has reported to the fleet yet.</p>';
        }
        usort($nodes, fn(array $a, array $b) => strcmp($a['name'], $b['name']));
        $ids = self::applicationIds($nodes);
        $head = '<tr><th scope="col">Node</th>' . implode('', array_map(
            fn(string $id) => '<th scope="col"><code>' . h($id) . '</code></th>', $ids)) . '</tr>';
        $rows = implode('', array_map(fn(array $node) => self::nodeRow($node, $ids), $nodes));
        return self::summary($nodes) . '<table class="products fleet"><thead>' . $head . '</thead><tbody>'
            . $rows . '</tbody></table>';
    }

    private static function summary(array $nodes): string
    {
        $count = count($nodes);
        $away = count(array_filter($nodes, fn(array $node) => !$node['live']));
        return '<p class="fleet-summary">' . $count . ($count === 1 ? ' node' : ' nodes')
            . ($away > 0 ? ', ' . $away . ' not live' : '') . '.</p>';
    }

    // Every application id on any node: by base URL, the newest version first.
    private static function applicationIds(array $nodes): array
    {
        $ids = [];
        foreach ($nodes as $node) {
            foreach (array_keys($node['versions']) as $id) {
                $ids[(string)$id] = true;
            }
        }
        $ids = array_keys($ids);
        usort($ids, function ($a, $b): int {
            [$baseA, $versionA] = self::split((string)$a);
            [$baseB, $versionB] = self::split((string)$b);
            return strcmp($baseA, $baseB) ?: version_compare($versionB, $versionA);
        });
        return array_map('strval', $ids);
    }

    // An application id: base URL, "@" and version.
    private static function split(string $id): array
    {
        $at = strrpos($id, '@');
        return $at === false ? [$id, ''] : [substr($id, 0, $at), substr($id, $at + 1)];
    }

    private static function nodeRow(array $node, array $ids): string
    {
        $live = $node['live'];
        $cells = '';
        foreach ($ids as $id) {
            $cells .= self::stateCell($node['versions'][$id] ?? null);
        }
        return '<tr class="node' . ($live ? '' : ' not-live') . '"><th scope="row">' . h($node['name'])
            . ($live ? '' : ' <span class="field-error">not live</span>')
            . '<br><small class="heartbeat">last heartbeat ' . self::age($node['secondsSinceHeartbeat'])
            . ' ago</small></th>' . $cells . '</tr>';
    }

    private static function stateCell(?array $version): string
    {
        if ($version === null) {
            return '<td class="state"><span class="none">–</span></td>';
        }
        $state = $version['state'];
        $text = match ($state) {
            'active' => '<span class="badge">● active</span>',
            'failed' => '<span class="field-error">failed</span><br><small class="reason">'
                . nl2br(h($version['reason'] === '' ? 'No reason was given.' : $version['reason'])) . '</small>',
            default => h($state),
        };
        return '<td class="state ' . h($state) . '">' . $text . '</td>';
    }

    private static function age(int $seconds): string
    {
        return match (true) {
            $seconds < 120 => $seconds . ' s',
            $seconds < 7200 => intdiv($seconds, 60) . ' min',
            $seconds < 172800 => intdiv($seconds, 3600) . ' h',
            default => intdiv($seconds, 86400) . ' days',
        };
    }
}
