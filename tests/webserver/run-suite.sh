#!/usr/bin/env bash
# Runs the module inside a real web server, as hosting operators run it, started as root:
#   run-suite.sh apache   Apache 2.4 prefork with mod_php, workers as www-data
#   run-suite.sh fpm      nginx in front of PHP-FPM, pool user www-data
#   run-suite.sh apache-root-log   Apache whose log directory the operator left to root:
#                         every worker that cannot rotate says so, once
# Everything (configurations from examples/webserver, pid files, logs, document root, the
# deployment daemon) lives in a fresh temporary directory; the servers listen on loopback
# ports chosen free at run time and are stopped by their pid files, also on failure.
# Checks: the information table in phpinfo(), getStatus/getProducts, inspect, stage and
# activate of an uploaded package, the deployment console's pages, a bounded load of
# inspections (good and broken packages) with no failed request, a graceful restart (Apache)
# or reload (PHP-FPM) under load losing no request, log rotation under that load with every
# line accounted for apart from the copy-then-truncate window (counted and reported), the
# ownership of the log and the semaphore, and no temporary leftovers.
#
# Environment: YARL_BUILD_DIR (default build/), YARL_PHP_VERSION (default: Debian's own),
# YARL_WEBSERVER_REQUESTS (requests per load run, default 2000), YARL_KEEP_WEBSERVER_DIR=1
# keeps the temporary directory for a look after the run.
set -uo pipefail

scenario=full
case "${1:-}" in
  apache | fpm) server=$1 ;;
  apache-root-log) server=apache scenario=root-log ;;
  *) echo "usage: $0 apache|fpm|apache-root-log" >&2; exit 2 ;;
esac
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${YARL_BUILD_DIR:-$root/build}
# The engine of the distribution's packages, as scripts/setup.sh chooses it.
php_version=${YARL_PHP_VERSION:-$(. /etc/os-release && case "$VERSION_ID" in 12) echo 8.2 ;; *) echo 8.4 ;; esac)}
requests=${YARL_WEBSERVER_REQUESTS:-2000}
concurrency=8
web_user=www-data
module="$build/src/ext/phpext/yarl_deployment.so"
daemon="$build/src/daemon/yarl-deployment-daemon"
examples="$root/examples/webserver"

if [ "$(id -u)" != 0 ]; then
  echo "skipped: a web server's master runs as root, and so must this suite"
  exit 77
fi

work=$(mktemp -d /tmp/yarl-webserver-XXXXXX)
chmod 755 "$work"
mkdir -p "$work"/{run,log,docroot/packages,php/conf.d,tmp,daemon,yarl-log,uploads,ab}
chown "$web_user:$web_user" "$work/tmp" "$work/uploads"
port=

failures=0
pass() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
check() { # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# --- processes -------------------------------------------------------------------------

pid_of() { [ -s "$1" ] && cat "$1"; }

# Stops the process whose pid file is given: TERM, then KILL after 15 s.
stop_by_pid_file() {
  local pid
  pid=$(pid_of "$1") || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 150); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  echo "$1: pid $pid still runs after 15 s, killing it"
  kill -KILL "$pid" 2>/dev/null || true
}

cleanup() {
  stop_by_pid_file "$work/run/apache2.pid"
  stop_by_pid_file "$work/run/nginx.pid"
  stop_by_pid_file "$work/run/php-fpm.pid"
  stop_by_pid_file "$work/run/daemon.pid"
  # The rotation semaphore outlives every process: remove it by the id its key file left.
  local ids
  for ids in "$work"/tmp/ysemfile_*_semid; do
    [ -f "$ids" ] && ipcrm -s "$(cat "$ids")" 2>/dev/null
  done
  if [ "${YARL_KEEP_WEBSERVER_DIR:-}" = 1 ]; then
    echo "kept $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Fills in a template of examples/webserver.
fill() { # fill TEMPLATE OUTPUT
  sed -e "s|@SERVER_ROOT@|$work|g" -e "s|@PORT@|$port|g" -e "s|@DOCROOT@|$work/docroot|g" \
      -e "s|@PHP_VERSION@|$php_version|g" -e "s|@PHP_INI_DIR@|$work/php|g" -e "s|@MODULE@|$module|g" \
      -e "s|@LOG_DIR@|$work/yarl-log|g" -e "s|@TEMP_DIR@|$work/tmp|g" \
      -e "s|@DAEMON_SOCKET@|$work/run/daemon.sock|g" -e "s|@LOG_VERBOSITY@|5|g" \
      -e "s|@LOG_ROTATION_MB@|1|g" -e "s|@HTTPD_IDS@|${httpd_ids:-}|g" "$1" > "$2"
}

# Waits until a page answers (the server runs its workers), at most 20 s.
wait_for_page() {
  for _ in $(seq 200); do
    curl -sf -o /dev/null "http://127.0.0.1:$port/$1" && return 0
    sleep 0.1
  done
  return 1
}

# ab_run NAME REQUESTS PACKAGE: a bounded load in the background; results in ab/NAME.
ab_pids=()
ab_run() {
  timeout 600 ab -q -s 30 -n "$2" -c "$concurrency" "http://127.0.0.1:$port/load.php?p=$3" > "$work/ab/$1" 2>&1 &
  ab_pids+=($!)
}
ab_wait() {
  wait "${ab_pids[@]}"
  ab_pids=()
}
ab_value() { # ab_value NAME FIELD: a number of ab's report (0 when absent)
  local value
  value=$(sed -n "s/^$2: *\([0-9]*\).*/\1/p" "$work/ab/$1")
  echo "${value:-0}"
}
ab_clean() { # ab_clean NAME EXPECTED: all requests done, none failed, all answered 200
  [ "$(ab_value "$1" 'Complete requests')" = "$2" ] && [ "$(ab_value "$1" 'Failed requests')" = 0 ] \
    && [ "$(ab_value "$1" 'Non-2xx responses')" = 0 ]
}

# --- set-up ----------------------------------------------------------------------------

# Packages: a good one (the example shop), one that is no zip, one whose descriptor is no XML.
package_tree="$work/shop-package"
cp -r "$root/examples/shop-package" "$package_tree"
grep -rl '@VERSION@' "$package_tree" | xargs sed -i 's/@VERSION@/1.0/g'
(cd "$package_tree" && zip -q -r "$work/docroot/packages/good.zip" .)
head -c 4096 /dev/urandom > "$work/docroot/packages/broken.zip"
mkdir -p "$work/bad-descriptor"
printf '<package><unclosed>' > "$work/bad-descriptor/package_descriptor.xml"
(cd "$work/bad-descriptor" && zip -q -r "$work/docroot/packages/bad_descriptor.zip" .)
cp "$root"/tests/webserver/docroot/*.php "$work/docroot/"
# The deployment console, served from a folder of the document root.
cp -r "$root/console" "$work/docroot/console"

cat > "$work/php/php.ini" <<EOF
[PHP]
log_errors = On
error_log = $work/log/php-errors.log
display_errors = Off
upload_tmp_dir = $work/uploads
upload_max_filesize = 64M
post_max_size = 64M
EOF

if [ "$scenario" = root-log ]; then
  httpd_ids= # and the directory stays root's
elif [ "$server" = apache ]; then
  # The operator's way: the log directory belongs to the web server's user.
  chown "$web_user:$web_user" "$work/yarl-log"
  httpd_ids=
else
  # The other way: the directory stays root's (group-writable for the copies) and the
  # directives name the user.
  chgrp "$web_user" "$work/yarl-log"
  chmod 775 "$work/yarl-log"
  httpd_ids="yarl.httpd_uid = $(id -u $web_user)\\nyarl.httpd_gid = $(id -g $web_user)"
fi
fill "$examples/yarl.ini.in" "$work/php/conf.d/30-yarl.ini"

# The example package's scripts run as nobody, in applications that they can reach.
"$daemon" --binding "unix://$work/run/daemon.sock" --data-dir "$work/daemon" \
  --install-dir "$work/apps" --script-user nobody \
  --socket-group "$web_user" --socket-mode 660 > "$work/log/daemon.out" 2> "$work/log/daemon.err" &
echo $! > "$work/run/daemon.pid"
for _ in $(seq 100); do
  grep -q '^listening ' "$work/log/daemon.out" && break
  sleep 0.1
done
check "daemon prints its binding in the module's notation" \
  grep -qx "listening unix://$work/run/daemon.sock" "$work/log/daemon.out"

port=$(free_port)
export PHP_INI_SCAN_DIR="$work/php/conf.d" TMPDIR="$work/tmp"
if [ "$server" = apache ]; then
  apache_command=(apache2 -d "$work" -f "$work/apache2.conf")
  fill "$examples/apache2.conf.in" "$work/apache2.conf"
  "${apache_command[@]}" -k start
else
  fill "$examples/php-fpm.conf.in" "$work/php-fpm.conf"
  fill "$examples/nginx.conf.in" "$work/nginx.conf"
  "php-fpm$php_version" -y "$work/php-fpm.conf" -c "$work/php/php.ini"
  nginx -p "$work" -c "$work/nginx.conf" -e "$work/log/nginx-error.log"
fi
unset PHP_INI_SCAN_DIR TMPDIR
if ! wait_for_page info.php; then
  fail "the $server server answers on port $port"
  cat "$work"/log/*.log 2>/dev/null | tail -20
  exit 1
fi

# --- a log left to root ----------------------------------------------------------------

if [ "$scenario" = root-log ]; then
  # Enough requests to take the log past its 1 MB twice.
  ab_run root_log 1500 good
  ab_wait
  check "load with a log the workers cannot rotate: $(ab_value root_log 'Complete requests') complete, no failure" \
    ab_clean root_log 1500
  check "the log grew past its rotation size" test "$(stat -c %s "$work/yarl-log/deployment_ext.log")" -gt 1048576
  report="Log rotation of $work/yarl-log/deployment_ext.log failed (uid $(id -u $web_user)): semaphore .*: Permission denied"
  log_reports=$(grep -c "WARNING\] $report" "$work/yarl-log/deployment_ext.log")
  stderr_reports=$(grep -c "WARNING\] \[YarlDeploymentExt\] $report" "$work/log/apache2-error.log")
  workers=$(sed -n 's/^MaxRequestWorkers //p' "$work/apache2.conf")
  check "each worker reported its failing rotation once, with the reason, in the log ($log_reports) and on standard error ($stderr_reports), at most one per worker ($workers)" \
    test "$log_reports" -ge 1 -a "$log_reports" -le "$workers" -a "$stderr_reports" = "$log_reports"
  check "no copy was made" test -z "$(find "$work/yarl-log" -name 'deployment_ext_*')"
  echo "$server ($scenario): $failures failed check(s)"
  [ "$failures" = 0 ]
  exit
fi

# --- pages -----------------------------------------------------------------------------

page() { curl -sS --max-time 30 "$@"; }
json_field() { php -n -r '$v = json_decode(stream_get_contents(STDIN), true); echo json_encode($v[$argv[1]] ?? null);' "$1"; }

page "http://127.0.0.1:$port/info.php" > "$work/log/info.html"
check "phpinfo() shows the module's information table" \
  grep -q "Yarl Deployment</a></h2>.*Default binding.*unix://$work/run/daemon.sock" <<< "$(tr -d '\n' < "$work/log/info.html")"

status=$(page "http://127.0.0.1:$port/status.php")
check "getStatus() is on and getProducts() empty, in a worker running as $web_user: $status" \
  test "$status" = "{\"status\":1,\"products\":[],\"user\":\"$(id -u $web_user)\"}"

deployed=$(page -F "package=@$work/docroot/packages/good.zip" -F baseUrl=/shop \
  -F 'params[admin_email]=admin@example.com' -F 'params[admin_password]=changeme' \
  "http://127.0.0.1:$port/deploy.php")
check "an uploaded package is inspected, staged and activated: $deployed" \
  test "$(json_field staged <<< "$deployed")$(json_field activated <<< "$deployed")" = '"\/shop@1.0"true'
status=$(page "http://127.0.0.1:$port/status.php")
check "getProducts() lists the activated application: $status" grep -q '"products":{"\\/shop":\["\\/shop@1.0"\]}' <<< "$status"

console=$(page "http://127.0.0.1:$port/console/index.php")
check "the console's products page shows the daemon running and the application at /shop" \
  grep -q 'Deployment daemon: <strong>running</strong>.*<code>/shop</code>' <<< "$(tr -d '\n' <<< "$console")"
check "the console's deploy page and stylesheet are served" \
  curl -sf -o /dev/null -o /dev/null "http://127.0.0.1:$port/console/deploy.php" "http://127.0.0.1:$port/console/assets/console.css"

# --- load ------------------------------------------------------------------------------

started=$SECONDS
ab_run good "$requests" good
ab_run broken $((requests / 2)) broken
ab_run bad_descriptor $((requests / 2)) bad_descriptor
ab_wait
for run in good broken bad_descriptor; do
  check "load of $run inspections: $(ab_value $run 'Complete requests') complete, $(ab_value $run 'Failed requests') failed, $(ab_value $run 'Non-2xx responses') not 200" \
    ab_clean "$run" "$([ $run = good ] && echo "$requests" || echo $((requests / 2)))"
done
echo "     $((requests * 2)) inspections took $((SECONDS - started)) s"

# A restart of the server's workers while requests run: none may be lost.
access_log="$work/log/$([ "$server" = apache ] && echo apache2 || echo nginx)-access.log"
served_before=$(wc -l < "$access_log")
ab_run restart $((requests * 2)) good
# Restart once the load is under way: after a tenth of its requests (at most 20 s).
for _ in $(seq 200); do
  [ $(($(wc -l < "$access_log") - served_before)) -ge $((requests / 5)) ] && break
  sleep 0.1
done
if [ "$server" = apache ]; then
  "${apache_command[@]}" -k graceful
  what="an Apache graceful restart"
  restart_line="Graceful restart requested"
  server_log="$work/log/apache2-error.log"
else
  kill -USR2 "$(pid_of "$work/run/php-fpm.pid")"
  what="a PHP-FPM reload"
  restart_line="Reloading in progress"
  server_log="$work/log/php-fpm.log"
fi
load_ran_on=$(kill -0 "${ab_pids[0]}" 2>/dev/null && echo yes || echo no)
ab_wait
check "the load still ran after $what" test "$load_ran_on" = yes
wait_for_page status.php
check "the server did restart (\"$restart_line\" in its log)" grep -q "$restart_line" "$server_log"
check "$what under load loses no request: $(ab_value restart 'Complete requests') complete, $(ab_value restart 'Failed requests') failed, $(ab_value restart 'Non-2xx responses') not 200" \
  ab_clean restart $((requests * 2))

# Copies are named by the second of their rotation, and a rotation whose copy name is
# taken waits for the next second: the loads above may fit in one or two seconds. One more
# load in a later second makes the log pass its size again and rotate under another name.
sleep 1.1
ab_run later "$requests" good
ab_wait
check "a later load of $(ab_value later 'Complete requests') inspections ends clean" ab_clean later "$requests"

# --- the module's log ------------------------------------------------------------------

log="$work/yarl-log/deployment_ext.log"
copies=$(find "$work/yarl-log" -name 'deployment_ext_*.log' | wc -l)
check "the log rotated several times under load ($copies copies)" test "$copies" -ge 2
check "the log and its copies belong to $web_user" \
  test -z "$(find "$work/yarl-log" -name 'deployment_ext*' ! -user "$web_user")"
check "the rotation semaphore's key file belongs to $web_user" \
  test "$(stat -c %U "$work/tmp/ysemfile_deployment_ext_rotationSem")" = "$web_user"
failed_rotations=$(cat "$work"/yarl-log/deployment_ext*.log | grep -c 'Log rotation of .* failed')
check "no rotation failed ($failed_rotations reported)" test "$failed_rotations" = 0

# Each load request logs the creation of its package object once; the lines written between
# a copy and the truncation that follows it are lost by design: count them. No line may be
# there twice, and the window, a few lines per rotation, stays far below one rotation's worth
# of lines (1 MB): a rotation that lost its copy would lose thousands.
lines_lost() { # lines_lost PACKAGE EXPECTED: prints the count and reports it
  local found lost
  found=$(cat "$work"/yarl-log/deployment_ext*.log | grep -c "new object instantiated for $work/docroot/packages/$1.zip")
  lost=$(($2 - found))
  echo "     $1: $2 requests, $found lines in the log and its copies, $lost lost in the rotation window" >&2
  echo "$lost"
}
good_requests=$(($(ab_value good 'Complete requests') + $(ab_value restart 'Complete requests') + $(ab_value later 'Complete requests')))
broken_requests=$(ab_value broken 'Complete requests')
good_lost=$(lines_lost good "$good_requests")
broken_lost=$(lines_lost broken "$broken_requests")
all_requests=$((good_requests + broken_requests))
all_lost=$((good_lost + broken_lost))
check "no inspection's line is in the log twice" test "$good_lost" -ge 0 -a "$broken_lost" -ge 0
check "every inspection's line is in the log or a copy, apart from $all_lost of $all_requests (at most 2 %) in the rotation window" \
  test $((all_lost * 50)) -le "$all_requests"

# --- leftovers and crashes -------------------------------------------------------------

leftovers=$(find "$work/tmp" -mindepth 1 -maxdepth 1 -name 'yarl_*' | wc -l)
check "no temporary directory left behind by $((requests * 4)) inspections ($leftovers yarl_* found)" test "$leftovers" = 0
check "no upload left behind" test -z "$(ls -A "$work/uploads")"
crashes=$(cat "$work"/log/*.log 2>/dev/null | grep -ciE 'segmentation fault|exit signal|SIGSEGV|core dumped')
check "no worker crashed ($crashes crash lines in the server logs)" test "$crashes" = 0

echo "$server: $failures failed check(s)"
[ "$failures" = 0 ]
