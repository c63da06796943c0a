#!/usr/bin/env bash
# Socket-level benchmarks of the module, each comparison measured side by side in one run:
#   1. getStatus() against a fixed-answer server: the module vs a minimal C++ client (the
#      floor) and vs a plain-PHP client doing the same exchange;
#   2. getStatus() against the reference daemon vs phpredis connect+ping+close against
#      redis-server, both on unix sockets: latency of one client, throughput of 8;
#   3. getProducts() of 50 products x 3 versions against a fixed-answer server vs the
#      plain-PHP client decoding the same answer into arrays.
# Every comparison runs pinned (servers and clients on CPU 0) and unpinned. Each round
# runs every variant once, in turn; a row gives the medians over the rounds.
#
#   BENCH_BUILD_DIR=<configured and built build dir> bash bench/sockets/run.sh
#   BENCH_QUICK=1 ...   a short smoke pass
#
# Prints markdown table rows to stdout, progress to stderr.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${BENCH_BUILD_DIR:?set BENCH_BUILD_DIR to a configured and built build directory}" && pwd)
module=$build/src/ext/phpext/yarl_deployment.so
daemon=$build/src/daemon/yarl-deployment-daemon
fixed_server=$build/bench/sockets/bench-fixed-answer-server
floor_client=$build/bench/sockets/bench-floor-client
products_answer=$build/bench/sockets/bench-products-answer
for file in "$module" "$daemon" "$fixed_server" "$floor_client" "$products_answer"; do
  [ -x "$file" ] || [ -f "$file" ] || { echo "missing $file: build with -DYARL_BENCHMARKS=ON" >&2; exit 1; }
done

if [ "${BENCH_QUICK:-0}" = 1 ]; then
  rounds=3 status_calls=200 product_calls=30 window=0.5
else
  rounds=7 status_calls=3000 product_calls=300 window=2
fi
clients=8

work=$(mktemp -d "${TMPDIR:-/tmp}/yarl-bench-sockets.XXXXXX")
mkdir -p "$work/log" "$work/tmp" "$work/daemon" "$work/redis"
server_pids=()

stop_servers() {
  local pid
  for pid in "${server_pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  server_pids=()
}
cleanup() {
  stop_servers
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

progress() { echo "[bench/sockets] $*" >&2; }

# PHP (under $pin) with nothing but what the benchmark loads; the module logs into the work
# directory.
php_client() {
  TMPDIR="$work/tmp" $pin php -n -d extension="$module" -d extension=igbinary -d extension=redis \
    -d yarl.log_dir="$work/log" -d yarl.temp_dir="$work/tmp" "$here/client.php" "$@"
}

# Starts a server in the background (under $pin) and waits for the line $ready in its output.
start_server() {
  local name=$1 ready=$2
  shift 2
  $pin "$@" >"$work/$name.out" 2>"$work/$name.err" &
  server_pids+=($!)
  local pid=$!
  for _ in $(seq 200); do
    grep -qi "$ready" "$work/$name.out" "$work/$name.err" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "$name did not start:" >&2
  cat "$work/$name.err" >&2
  exit 1
}

start_servers() {
  start_server status-server '^listening ' "$fixed_server" "$work/status.sock" "$work/status.json"
  start_server products-server '^listening ' "$fixed_server" "$work/products.sock" "$work/products.json"
  start_server daemon '^listening ' "$daemon" --binding "unix://$work/daemon.sock" \
    --data-dir "$work/daemon" --temp-dir "$work/tmp"
  start_server redis 'ready to accept connections' redis-server "$work/redis.conf"
}

# Calls per second of $clients processes running the same variant during one window.
throughput() {
  local variant=$1 target=$2 start end total=0 count
  start=$(date +%s.%N | awk '{ printf "%.3f", $1 + 1.0 }')
  end=$(awk -v s="$start" -v w="$window" 'BEGIN { printf "%.3f", s + w }')
  local outputs=()
  for i in $(seq "$clients"); do
    php_client throughput "$variant" "$target" "$start" "$end" >"$work/tp.$i" &
    outputs+=($!)
  done
  for pid in "${outputs[@]}"; do wait "$pid"; done
  for i in $(seq "$clients"); do
    count=$(cat "$work/tp.$i")
    total=$((total + count))
  done
  awk -v t="$total" -v w="$window" 'BEGIN { printf "%.0f\n", t / w }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
micros() { awk -v ns="$1" 'BEGIN { printf "%.1f µs", ns / 1000 }'; }

# One markdown row. kind "time": lower is better, goal met when ours/baseline <= limit
# (strictly below when strict); kind "throughput": goal met when ours/baseline > limit.
row() {
  local what=$1 ours=$2 ours_text=$3 base_name=$4 base=$5 base_text=$6 kind=$7 goal=$8 limit=$9 strict=${10:-}
  awk -v o="$ours" -v b="$base" -v kind="$kind" -v limit="$limit" -v strict="$strict" \
      -v what="$what" -v ot="$ours_text" -v bn="$base_name" -v bt="$base_text" -v goal="$goal" 'BEGIN {
    r = o / b
    if (kind == "time") met = strict ? r < limit : r <= limit
    else met = r > limit
    printf "| %s | %s | %s | %s | %.2f× %s | %s | %s |\n", what, ot, bn, bt, r, kind, goal, met ? "yes" : "no"
  }'
}

# Measures every variant in $rounds rounds under the current $pin; appends the rows of
# this placement ($placement) to the row files.
measure() {
  local r
  start_servers
  for r in $(seq "$rounds"); do
    progress "$placement: round $r of $rounds"
    $pin "$floor_client" "$work/status.sock" '{"cmd":"getStatus"}' "$status_calls" >>"$work/floor"
    php_client latency module-status "$work/status.sock" "$status_calls" >>"$work/module-status"
    php_client latency php-status "$work/status.sock" "$status_calls" >>"$work/php-status"
    php_client latency module-status "$work/daemon.sock" "$status_calls" >>"$work/module-daemon"
    php_client latency redis-ping "$work/redis.sock" "$status_calls" >>"$work/redis-ping"
    php_client latency module-products "$work/products.sock" "$product_calls" >>"$work/module-products"
    php_client latency php-products "$work/products.sock" "$product_calls" >>"$work/php-products"
    throughput module-status "$work/daemon.sock" >>"$work/tp-module"
    throughput redis-ping "$work/redis.sock" >>"$work/tp-redis"
  done
  stop_servers

  local floor module_status php_status module_daemon redis_ping module_products php_products tp_module tp_redis
  floor=$(median <"$work/floor")
  module_status=$(median <"$work/module-status")
  php_status=$(median <"$work/php-status")
  module_daemon=$(median <"$work/module-daemon")
  redis_ping=$(median <"$work/redis-ping")
  module_products=$(median <"$work/module-products")
  php_products=$(median <"$work/php-products")
  tp_module=$(median <"$work/tp-module")
  tp_redis=$(median <"$work/tp-redis")
  rm -f "$work"/{floor,module-status,php-status,module-daemon,redis-ping,module-products,php-products,tp-module,tp-redis}

  row "getStatus per call, fixed-answer server, $placement" "$module_status" "$(micros "$module_status")" \
    "C++ floor client" "$floor" "$(micros "$floor")" time "≤ 1.25× time" 1.25 >>"$work/rows.1"
  row "getStatus per call, fixed-answer server, $placement" "$module_status" "$(micros "$module_status")" \
    "pure-PHP client" "$php_status" "$(micros "$php_status")" time "< 1× time" 1 strict >>"$work/rows.1"
  row "getStatus per call, reference daemon, $placement" "$module_daemon" "$(micros "$module_daemon")" \
    "phpredis connect+ping+close, redis-server" "$redis_ping" "$(micros "$redis_ping")" time "< 1× time" 1 strict >>"$work/rows.2"
  row "getStatus throughput, $clients client processes, reference daemon, $placement" "$tp_module" "$tp_module calls/s" \
    "phpredis connect+ping+close, redis-server" "$tp_redis" "$tp_redis calls/s" throughput "> 1× throughput" 1 >>"$work/rows.2"
  row "getProducts (50 products × 3 versions) per call, fixed-answer server, $placement" "$module_products" \
    "$(micros "$module_products")" "pure-PHP client, json_decode to arrays" "$php_products" "$(micros "$php_products")" \
    time "≤ 1.5× time" 1.5 >>"$work/rows.3"
}

progress "preparing answers and configuration in $work"
printf '{"status":1}' >"$work/status.json"
"$products_answer" 50 3 >"$work/products.json"
cat >"$work/redis.conf" <<EOF
port 0
unixsocket $work/redis.sock
unixsocketperm 700
dir $work/redis
logfile ""
save ""
appendonly no
daemonize no
databases 1
EOF

pin="taskset -c 0" placement=pinned
measure
pin="" placement=unpinned
measure
cat "$work/rows.1" "$work/rows.2" "$work/rows.3"
