#!/usr/bin/env bash
# Installs what the benchmarks measure against, on top of what the build and tests need.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" \
    libbenchmark-dev rapidjson-dev php8.2-redis php8.2-zip php8.2-xml redis-server util-linux valgrind
