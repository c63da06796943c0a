#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test (GoogleTest and .phpt) through CTest,
# then each fuzz target for a short smoke run (YARL_FUZZ_SECONDS, default 30; 0 skips).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${YARL_BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
fuzz_seconds=${YARL_FUZZ_SECONDS:-30}
if [ "$fuzz_seconds" -gt 0 ]; then
  bash "$root/fuzz/run.sh" "$fuzz_seconds"
fi
