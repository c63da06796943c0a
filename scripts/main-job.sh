#!/usr/bin/env bash
# Installs what the module and the daemon need (scripts/setup.sh, no test tools, no service
# started), builds only the module and the daemon, and runs the end-to-end scenario in a
# fresh working directory (build/main-job): zips two versions of the example package, starts the
# deployment daemon, runs examples/deploy-shop.php against it (inspect, stage, activate
# with the run-once scripts, list, stage and activate the second version, roll back, list),
# shows what the package's scripts printed and the page the web server would serve, and
# stops the daemon, also when a step fails. The tools' output goes to build/logs/main-job.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/yarl-work.sh"
source "$root/scripts/steps.sh"
build=${YARL_BUILD_DIR:-$root/build}
use_step_log "$build/logs/main-job.log"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" module_and_daemon
module="$build/src/ext/phpext/yarl_deployment.so"
daemon="$build/src/daemon/yarl-deployment-daemon"

work="$build/main-job"
rm -rf "$work"
mkdir -p "$work/packages" "$work/tmp"

write_yarl_ini "$work"
zip_example_packages "$work" "$root"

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

start_daemon "$work" "$daemon"
echo "== Daemon $daemon_pid $(cat "$work/daemon.out")"

# PHP reads the same configuration file and nothing else; package inspection leaves its
# temporary directories in the working directory rather than in /tmp.
TMPDIR="$work/tmp" PHP_INI_SCAN_DIR= php -c "$work/yarl.ini" -d extension="$module" "$root/examples/deploy-shop.php" \
  "$work/packages/shop-1.0.zip" "$work/packages/shop-1.1.zip"

echo
echo "== The package's scripts, as the daemon logged them"
grep ' says: ' "$work/daemon/deployment_daemon.log" | sed 's/^\[[^]]*\] //'

echo
echo "== The web server's view: $work/apps/shop/current -> $(readlink "$work/apps/shop/current")"
php -n "$work/apps/shop/current/index.php"
stop_daemon
