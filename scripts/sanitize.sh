#!/usr/bin/env bash
# Builds only what a sanitizer run needs and runs it:
#
#   bash scripts/sanitize.sh asan [CTEST_REGEX]   AddressSanitizer + UndefinedBehaviorSanitizer
#       (-O1) in build-asan/: the unit tests, the module, the daemon and the fake daemon;
#       runs every unit test and .phpt file (not the browser, web-server and packaging tests)
#   bash scripts/sanitize.sh tsan [GTEST_FILTER]  ThreadSanitizer (-O1) in build-tsan/: the
#       daemon's unit tests, its concurrent commands and crash recovery among them (its .phpt
#       files stay out: the TSan runtime preloaded into PHP also reaches the shells and
#       Python programs the tests start, and they crash with it)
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
             yarldaemon_read_once_tests
             yarl_deployment yarl-deployment-daemon yarl_test_fail_recursive_mutex ide_stub
             yarl_test_json_decode_counter yarlenv_test yarlenv_open_host)
    runtime=$(gcc -print-file-name=libasan.so)
    # Left out besides the browser, web-server and packaging tests: the crash handler's
    # tests and the module's crash report test, which crash on purpose where the sanitizers
    # stop first; the allocation failure
    # test, whose address-space limit leaves no room for ASan's shadow memory; the FastCGI
    # host test, which starts php-cgi past the wrapper; and the SEGV handler's test, whose
    # backtrace shows ASan's interceptor where it names the crashing function.
    exclude='^(console_browser|webserver_.*|module_libraries|YCrashHandler\..*|tests/phpt/startup/crash_report\.phpt|tests/phpt/manager/allocation_failure\.phpt|ext-support/tests/phpt/host_(fastcgi|segv_handler)\.phpt)$'
    options='ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1'
    ;;
  tsan)
    build=${YARL_TSAN_BUILD_DIR:-$root/build-tsan}
    flags="-fsanitize=thread -fno-omit-frame-pointer -g -O1"
    targets=(yarldaemon_tests)
    runtime=$(gcc -print-file-name=libtsan.so)
    # die_after_fork=0: tests start the zip program and child processes from threads.
    options='TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:die_after_fork=0'
    ;;
  *)
    sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac

# PHP is not built with the sanitizers: the wrapper preloads their runtime, behind a shim
# that drops the RTLD_DEEPBIND with which PHP loads modules (the runtimes refuse it), and
# sets the options itself: tests start child interpreters with environments of their own,
# which would lose a preload or options taken from the test's environment (read_once.phpt's
# child, given only TMPDIR, lost its log lines that way).
export $options
mkdir -p "$build"
preload="$build/tests/libyarl_test_no_deepbind.so $runtime"
cat > "$build/php" <<EOF
#!/bin/sh
export $options
# Once only: a PHP started by a test run through this wrapper has it already.
case " \${LD_PRELOAD:-} " in
  *" $preload "*) ;;
  *) LD_PRELOAD="$preload\${LD_PRELOAD:+ \$LD_PRELOAD}" ;;
esac
export LD_PRELOAD
exec $(command -v php) "\$@"
EOF
chmod +x "$build/php"

start=$(date +%s)
# The compiler flags reach the link lines as well; the preloaded interposers opt out.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS= -DCMAKE_SHARED_LINKER_FLAGS= -DCMAKE_MODULE_LINKER_FLAGS= \
  -DYARL_PHP_EXECUTABLE="$build/php" >/dev/null
# The preloaded shim first: building the IDE stub already runs PHP with the module.
nice cmake --build "$build" -j "$jobs" --target yarl_test_no_deepbind
nice cmake --build "$build" -j "$jobs" --target "${targets[@]}"
built=$(date +%s)
echo "== $kind: built in $((built - start)) s"

cd "$build"
status=0
if [ "$kind" = tsan ]; then
  src/daemon/tests/yarldaemon_tests --gtest_filter="${filter:-*}" || status=$?
elif [ -n "$filter" ]; then
  ctest -j "$jobs" -R "$filter" -E "$exclude" --output-on-failure --timeout 600 || status=$?
else
  ctest -j "$jobs" -E "$exclude" --output-on-failure --timeout 600 || status=$?
fi
echo "== $kind: built in $((built - start)) s, tests ran $(($(date +%s) - built)) s"
exit $status
