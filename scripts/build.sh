#!/usr/bin/env bash
# Configures and builds into build/ (or $YARL_BUILD_DIR): the targets named as arguments, or
# everything. The tools' output goes to the step log (scripts/steps.sh).
#
#   scripts/build.sh [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/steps.sh"
build=${YARL_BUILD_DIR:-$root/build}
use_step_log "$build/logs/build.log"
jobs=$(nproc)
if [ $# -gt 0 ]; then
  what=${*//_/ } # module_and_daemon: "module and daemon"
  minutes=$(( 6 / jobs + 1 ))
else
  what="everything, tests included"
  minutes=$(( 18 / jobs + 1 ))
fi
# YARL_CMAKE_OPTIONS adds options, for example -DYARL_WERROR=ON.
run_step "Configuring with CMake (about 20 seconds)" \
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} ${YARL_CMAKE_OPTIONS:-}
run_step "Building $what (about $minutes minutes on $jobs cores; less when built before)" \
  cmake --build "$build" -j "$jobs" ${1:+--target "$@"}
