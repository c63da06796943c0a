<?php
declare(strict_types=1);

// A package's prerequisites, which its descriptor gives as an XML block such as
// <dependencies><php version="8.2"/><extension name="pdo_sqlite"/></dependencies>, shown as
// a list: "php: version 8.2", "extension: name pdo_sqlite". The console has no XML extension
// to rely on, and the block is small: a strict reader of elements, attributes, text and
// CDATA suffices. A block it cannot read is shown as the text it is.
final class PrerequisiteList
{
    private const TOKEN = '/<!\[CDATA\[(?<cdata>.*?)\]\]>|<!--.*?-->'
        . '|<(?<close>\/?)(?<name>[A-Za-z_][\w.:-]*)(?<attributes>(?:\s+[A-Za-z_][\w.:-]*\s*=\s*(?:"[^"<]*"|\'[^\'<]*\'))*)\s*(?<empty>\/?)>'
        . '|(?<text>[^<]+)|(?<stray><)/s';
    private const ATTRIBUTE = '/([A-Za-z_][\w.:-]*)\s*=\s*(?:"([^"]*)"|\'([^\']*)\')/';

    public static function html(string $block): string
    {
        if (trim($block) === '') {
            return '<p class="none">None stated.</p>';
        }
        $root = self::parse($block);
        if ($root === null) {
            return '<pre class="prerequisites">' . h($block) . '</pre>';
        }
        $items = self::itemsHtml($root['children']);
        $text = trim($root['text']);
        if ($text !== '') {
            $items = '<li>' . h($text) . '</li>' . $items;
        }
        return $items === '' ? '<p class="none">None stated.</p>' : '<ul class="prerequisites">' . $items . '</ul>';
    }

    // The element tree of the block, or null when it is not one well-formed element.
    private static function parse(string $block): ?array
    {
        if (!preg_match_all(self::TOKEN, trim($block), $tokens, PREG_SET_ORDER | PREG_UNMATCHED_AS_NULL)) {
            return null;
        }
        $stack = [['name' => '', 'attributes' => [], 'text' => '', 'children' => []]];
        foreach ($tokens as $token) {
            if ($token['stray'] !== null) {
                return null;
            }
            if ($token['cdata'] !== null || $token['text'] !== null) {
                $text = $token['cdata'] ?? html_entity_decode($token['text'], ENT_XML1 | ENT_QUOTES, 'UTF-8');
                $stack[count($stack) - 1]['text'] .= $text;
            } elseif ($token['name'] !== null && $token['close'] === '/') {
                $element = array_pop($stack);
                if ($stack === [] || $element['name'] !== $token['name']) {
                    return null;
                }
                $stack[count($stack) - 1]['children'][] = $element;
            } elseif ($token['name'] !== null) {
                $element = ['name' => $token['name'], 'attributes' => self::attributes($token['attributes']), 'text' => '', 'children' => []];
                if ($token['empty'] === '/') {
                    $stack[count($stack) - 1]['children'][] = $element;
                } else {
                    $stack[] = $element;
                }
            }
        }
        $top = $stack[0];
        if (count($stack) !== 1 || count($top['children']) !== 1 || trim($top['text']) !== '') {
            return null;
        }
        return $top['children'][0];
    }

    private static function attributes(string $text): array
    {
        preg_match_all(self::ATTRIBUTE, $text, $pairs, PREG_SET_ORDER);
        $attributes = [];
        foreach ($pairs as $pair) {
            $attributes[$pair[1]] = html_entity_decode($pair[2] !== '' ? $pair[2] : ($pair[3] ?? ''), ENT_XML1 | ENT_QUOTES, 'UTF-8');
        }
        return $attributes;
    }

    private static function itemsHtml(array $elements): string
    {
        $html = '';
        foreach ($elements as $element) {
            $details = [];
            foreach ($element['attributes'] as $name => $value) {
                $details[] = h($name) . ' <strong>' . h($value) . '</strong>';
            }
            if (trim($element['text']) !== '') {
                $details[] = h(trim($element['text']));
            }
            $children = $element['children'] === [] ? '' : '<ul>' . self::itemsHtml($element['children']) . '</ul>';
            $html .= '<li><span class="prerequisite">' . h($element['name']) . '</span>'
                . ($details === [] ? '' : ': ' . implode(', ', $details)) . $children . '</li>';
        }
        return $html;
    }
}
