#!/usr/bin/env bash
# Regenerates src/ext/phpext/yarl_deployment_arginfo.h (or the arginfo header of the stub file
# given as argument, relative to the source root) with PHP's own gen_stub.php, offline:
# Debian's php-parser package stands in for the parser it would fetch.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
api=$(php-config --extension-dir | xargs basename)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "/usr/lib/php/$api/build/gen_stub.php" "$work/"
version=$(grep -o '\$version = "[0-9.]*"' "$work/gen_stub.php" | grep -o '[0-9.]*')
mkdir -p "$work/PHP-Parser-$version/lib"
ln -s /usr/share/php/PhpParser "$work/PHP-Parser-$version/lib/PhpParser"
php "$work/gen_stub.php" -f "$root/${1:-src/ext/phpext/yarl_deployment.stub.php}"
