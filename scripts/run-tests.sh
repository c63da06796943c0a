#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test (GoogleTest and .phpt) through CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${YARL_BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
