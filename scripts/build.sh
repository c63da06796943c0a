#!/usr/bin/env bash
# Configures and builds everything into build/ (or $YARL_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${YARL_BUILD_DIR:-$root/build}
# YARL_CMAKE_OPTIONS adds options, for example -DYARL_WERROR=ON.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} ${YARL_CMAKE_OPTIONS:-} >/dev/null
cmake --build "$build" -j "$(nproc)"
