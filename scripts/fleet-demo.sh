#!/usr/bin/env bash
# A fleet of three web servers on this machine: starts a throw-away PostgreSQL server (its
# socket in a temporary directory, no TCP) and three deployment daemons in fleet mode, each
# with its own data and install folders; deploys the example package through the first
# node with examples/fleet-deploy.php; shows where each node's "current" link points and
# the fleet's status; stops everything, also when a step fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/yarl-work.sh"
build=${YARL_BUILD_DIR:-$root/build}
if [ -z "${YARL_FLEET_DEMO_SKIP_BUILD:-}" ]; then
  bash "$root/scripts/setup.sh" postgresql
  bash "$root/scripts/build.sh" module_and_daemon
fi
module="$build/src/ext/phpext/yarl_deployment.so"
daemon="$build/src/daemon/yarl-deployment-daemon"

work=$(mktemp -d /tmp/yarl-fleet-demo.XXXXXX)
chmod 755 "$work"
mkdir -p "$work/postgres"
pids=()
stop_all() {
  local pid
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  bash "$root/scripts/throwaway-postgres.sh" stop "$work/postgres" || true
  echo "== Stopped the nodes and PostgreSQL; logs in $work"
}
trap stop_all EXIT

echo "== Starting a throw-away PostgreSQL server in $work/postgres"
conninfo=$(bash "$root/scripts/throwaway-postgres.sh" start "$work/postgres")
echo "   connection string: $conninfo"

for node in node1 node2 node3; do
  mkdir -p "$work/$node"
  "$daemon" --binding "unix://$work/$node/daemon.sock" --data-dir "$work/$node" \
    --fleet "$conninfo" --node "$node" >"$work/$node.out" 2>"$work/$node.err" &
  pids+=($!)
  for _ in $(seq 100); do
    grep -q '^listening ' "$work/$node.out" && break
    kill -0 "${pids[-1]}" 2>/dev/null || { cat "$work/$node.err" >&2; exit 1; }
    sleep 0.1
  done
  echo "== $node: $(cat "$work/$node.out"), applications in $work/$node/apps"
done

zip_example_packages "$work" "$root"
PHP_INI_SCAN_DIR= php -n -d extension="$module" -d yarl.log_dir="$work" \
  "$root/examples/fleet-deploy.php" "$work/packages/shop-1.0.zip" "unix://$work/node1/daemon.sock"

echo "== Each node's current link"
for node in node1 node2 node3; do
  link="$work/$node/apps/shop/current"
  for _ in $(seq 100); do [ -L "$link" ] && break; sleep 0.05; done
  echo "   $node: $link -> $(readlink "$link")"
done
echo "== yarl-deployment-daemon --fleet ... --fleet-status"
"$daemon" --fleet "$conninfo" --fleet-status | python3 -m json.tool
