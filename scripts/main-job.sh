#!/usr/bin/env bash
# Sets up the machine, builds, and shows the module as PHP sees it: its information
# table and the classes, methods and constants it registers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${YARL_BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
module="$build/src/ext/phpext/yarl_deployment.so"
php -n -d extension="$module" "$root/examples/show-module.php"
