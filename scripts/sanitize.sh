#!/usr/bin/env bash
# Builds only what a sanitizer run needs and runs it:
#
#   bash scripts/sanitize.sh asan [CTEST_REGEX]   AddressSanitizer + UndefinedBehaviorSanitizer
#       (-O1) in build-asan/: the unit tests, the module, the daemon and the fake daemon;
#       runs every unit test and .phpt file (not the browser, web-server and packaging tests)
#   bash scripts/sanitize.sh tsan [CTEST_REGEX]   ThreadSanitizer (-O1) in build-tsan/: the
#       daemon and its tests; runs the daemon's unit tests and its .phpt files
#
# CTEST_REGEX narrows the run to the tests it matches. The module is loaded into the
# system's PHP, which is not built with the sanitizers: the tests run PHP through
# build-asan/php, which preloads the sanitizer runtime. LeakSanitizer stays off (PHP and Qt
# keep memory until exit on purpose); any other report fails the test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-}
filter=${2:-}
jobs=${YARL_SANITIZE_JOBS:-$(nproc)}

case $kind in
  asan)
    build=${YARL_ASAN_BUILD_DIR:-$root/build-asan}
    flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
    targets=(yarlsupport_tests yarlcommon_json_tests yarlcommon_records_tests yarlcommon_link_tests
             yarlcommon_package_tests yarlcommon_store_tests yarlextlib_tests yarldaemon_tests
             yarl_deployment yarl-deployment-daemon yarl_test_fail_recursive_mutex ide_stub)
    runtime=$(gcc -print-file-name=libasan.so)
    exclude='^(console_browser|webserver_.*|module_libraries)$'
    options='ASAN_OPTIONS=detect_leaks=0:strict_string_checks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1'
    ;;
  tsan)
    build=${YARL_TSAN_BUILD_DIR:-$root/build-tsan}
    flags="-fsanitize=thread -fno-omit-frame-pointer -g -O1"
    targets=(yarldaemon_tests yarl_deployment yarl-deployment-daemon)
    runtime=$(gcc -print-file-name=libtsan.so)
    # The daemon's own tests: its unit tests (run below) and the .phpt files beside them.
    [ -n "$filter" ] || filter='src/daemon/tests/phpt/'
    exclude='^$'
    options='TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1'
    ;;
  *)
    sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac

# The sanitizer runtime must be the first library PHP loads. The wrapper preloads it and
# sets the options itself: tests start child interpreters with environments of their own
# (a child given only TMPDIR, as read_once.phpt's, lost a preload taken from the
# environment and stopped before its first log line).
export $options
mkdir -p "$build"
cat > "$build/php" <<EOF
#!/bin/sh
export $options
LD_PRELOAD="$runtime\${LD_PRELOAD:+ \$LD_PRELOAD}" exec $(command -v php) "\$@"
EOF
chmod +x "$build/php"

start=$(date +%s)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="${flags%% -g*}" -DCMAKE_SHARED_LINKER_FLAGS="${flags%% -g*}" \
  -DCMAKE_MODULE_LINKER_FLAGS="${flags%% -g*}" -DYARL_PHP_EXECUTABLE="$build/php" >/dev/null
nice cmake --build "$build" -j "$jobs" --target "${targets[@]}"
built=$(date +%s)
echo "== $kind: built in $((built - start)) s"

cd "$build"
status=0
if [ "$kind" = tsan ] && [ -z "${2:-}" ]; then
  src/daemon/tests/yarldaemon_tests || status=$?
fi
if [ -n "$filter" ]; then
  ctest -j "$jobs" -R "$filter" -E "$exclude" --output-on-failure --timeout 600 || status=$?
else
  ctest -j "$jobs" -E "$exclude" --output-on-failure --timeout 600 || status=$?
fi
echo "== $kind: built in $((built - start)) s, tests ran $(($(date +%s) - built)) s"
exit $status
