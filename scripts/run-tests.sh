#!/usr/bin/env bash
# Installs what the tests need besides the main job's packages (scripts/setup.sh --tests, no
# service started), builds everything, and runs every test (GoogleTest and .phpt) through CTest,
# then each fuzz target for a short smoke run (YARL_FUZZ_SECONDS, default 30; 0 skips).
# The tools' output goes to build/logs/run-tests.log; the tests report on the terminal.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/steps.sh"
build=${YARL_BUILD_DIR:-$root/build}
use_step_log "$build/logs/run-tests.log"
bash "$root/scripts/setup.sh" --tests
bash "$root/scripts/build.sh"
cd "$build"
echo "== Running the tests ($(ctest -N | sed -n 's/^Total Tests: //p') of them, about 5 minutes on $(nproc) cores)…"
ctest --output-on-failure -j "$(nproc)"
fuzz_seconds=${YARL_FUZZ_SECONDS:-30}
if [ "$fuzz_seconds" -gt 0 ]; then
  echo "== Building the fuzz targets with clang, then running each for $fuzz_seconds s (fuzz/run.sh)…"
  bash "$root/fuzz/run.sh" "$fuzz_seconds"
fi
