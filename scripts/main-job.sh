#!/usr/bin/env bash
# Sets up the machine, builds, and runs the end-to-end scenario in a fresh working
# directory (build/main-job): zips two versions of the example package, starts the
# deployment daemon, runs examples/deploy-shop.php against it (inspect, stage, activate,
# list, stage and activate the second version, roll back, list), and stops the daemon,
# also when a step fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${YARL_BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
module="$build/src/ext/phpext/yarl_deployment.so"
daemon="$build/src/daemon/yarl-deployment-daemon"

work="$build/main-job"
rm -rf "$work"
mkdir -p "$work/packages" "$work/tmp"

# One configuration for the daemon and PHP: both find the socket "yarl_deployment.sock" in
# yarl.temp_dir; the module's own log goes to yarl.log_dir.
cat > "$work/yarl.ini" <<EOF
[PHP]
yarl.temp_dir = "$work"
yarl.log_dir = "$work"
yarl_deployment.default_binding = "unix://yarl_deployment.sock"
EOF

for version in 1.0 1.1; do
  tree="$work/packages/shop-$version"
  cp -r "$root/examples/shop-package" "$tree"
  grep -rl '@VERSION@' "$tree" | xargs sed -i "s/@VERSION@/$version/g"
  (cd "$tree" && zip -q -r "$work/packages/shop-$version.zip" .)
done

daemon_pid=
stop_daemon() {
  [ -n "$daemon_pid" ] || return 0
  kill -TERM "$daemon_pid" 2>/dev/null || true
  local status=0
  wait "$daemon_pid" || status=$?
  daemon_pid=
  echo "== Daemon stopped (exit status $status); its log: $work/daemon/deployment_daemon.log"
  return "$status"
}
trap stop_daemon EXIT

"$daemon" --config "$work/yarl.ini" --data-dir "$work/daemon" >"$work/daemon.out" 2>"$work/daemon.err" &
daemon_pid=$!
for _ in $(seq 100); do
  grep -q '^listening ' "$work/daemon.out" && break
  kill -0 "$daemon_pid" 2>/dev/null || { cat "$work/daemon.err" >&2; daemon_pid=; exit 1; }
  sleep 0.1
done
grep -q '^listening ' "$work/daemon.out" || { echo "The daemon did not start" >&2; exit 1; }
echo "== Daemon $daemon_pid $(cat "$work/daemon.out")"

# PHP reads the same configuration file and nothing else; package inspection leaves its
# temporary directories in the working directory rather than in /tmp.
TMPDIR="$work/tmp" PHP_INI_SCAN_DIR= php -c "$work/yarl.ini" -d extension="$module" "$root/examples/deploy-shop.php" \
  "$work/packages/shop-1.0.zip" "$work/packages/shop-1.1.zip"

echo
echo "== The web server's view: $work/daemon/apps/shop/current -> $(readlink "$work/daemon/apps/shop/current")"
php -n "$work/daemon/apps/shop/current/index.php"
stop_daemon
