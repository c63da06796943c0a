#!/usr/bin/env bash
# Runs the deployment console: builds what is needed, starts the deployment daemon and PHP's
# built-in web server with the module on 127.0.0.1, prints the console's address, and stops
# both on Ctrl-C. Installed applications and the daemon's registry stay in build/console
# (YARL_CONSOLE_HOME) from one run to the next; the example package is zipped there as
# versions 1.0 and 1.1. When the daemon or the web server ends, the other is stopped too and
# the script says why and fails.
#
#   bash scripts/console.sh            # a free port
#   YARL_CONSOLE_PORT=8080 bash scripts/console.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/yarl-work.sh"
build=${YARL_BUILD_DIR:-$root/build}
if [ "${YARL_CONSOLE_SKIP_BUILD:-}" != 1 ]; then
  bash "$root/scripts/setup.sh"
  bash "$root/scripts/build.sh" module_and_daemon
fi
module="$build/src/ext/phpext/yarl_deployment.so"
daemon="$build/src/daemon/yarl-deployment-daemon"

work=${YARL_CONSOLE_HOME:-$build/console}
mkdir -p "$work/tmp"
write_yarl_ini "$work" 'upload_max_filesize = 32M' 'post_max_size = 33M' 'output_buffering = 4096'
zip_example_packages "$work" "$root"

port=${YARL_CONSOLE_PORT:-$(php -n -r '$s = stream_socket_server("tcp://127.0.0.1:0"); echo parse_url("tcp://" . stream_socket_get_name($s, false), PHP_URL_PORT);')}

daemon_pid=
server_pid=
stop() {
  trap - INT TERM EXIT
  for pid in $server_pid $daemon_pid; do
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  echo "Console stopped."
}
trap stop EXIT
trap 'exit 130' INT TERM

start_daemon "$work" "$daemon"

# PHP reads the same configuration file and nothing else.
TMPDIR="$work/tmp" PHP_INI_SCAN_DIR= php -c "$work/yarl.ini" -d extension="$module" \
  -S "127.0.0.1:$port" -t "$root/console" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  php -n -r 'exit(@fsockopen("127.0.0.1", (int)$argv[1]) ? 0 : 1);' "$port" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log" >&2; server_pid=; exit 1; }
  sleep 0.1
done

echo "Deployment console: http://127.0.0.1:$port/"
echo "Example packages:   $work/packages/shop-1.0.zip, shop-1.1.zip"
echo "Daemon $daemon_pid ($(cat "$work/daemon.out")), log $work/daemon/deployment_daemon.log"
echo "Web server log:     $work/server.log"
echo "Press Ctrl-C to stop."
# Polled rather than "wait -n": a child that ends before wait -n is reached is reported and
# forgotten by bash, and wait -n would then wait for the other one forever.
ended=
while [ -z "$ended" ]; do
  for pid in "$daemon_pid" "$server_pid"; do
    kill -0 "$pid" 2>/dev/null || { ended=$pid; break; }
  done
  [ -n "$ended" ] || sleep 0.2
done
status=0
wait "$ended" || status=$?
if [ "$ended" = "$daemon_pid" ]; then
  daemon_pid=
  echo "The deployment daemon stopped (exit status $status): the console stops too. Its log: $work/daemon/deployment_daemon.log" >&2
else
  server_pid=
  echo "PHP's web server stopped (exit status $status): the console stops too. Its log: $work/server.log" >&2
fi
exit 1
