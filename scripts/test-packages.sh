#!/usr/bin/env bash
# Installs the .deb files of a build (module and daemon) into a throw-away Debian tree, as a
# user would with apt, and checks the result: `php -m` lists the module, `php --ri` prints
# its section, the module reaches the packaged daemon through the packaged configuration,
# and `systemd-analyze verify` accepts the service unit.
#
#   scripts/test-packages.sh SUITE PACKAGE_DIR     (SUITE: bookworm or trixie)
#
# The throw-away tree is an overlay on a pristine minimal tree of SUITE, made once with
# debootstrap below $YARL_DEBIAN_TREES (default /var/cache/yarl); downloaded packages are kept
# there too. Runs as root; unmounts and deletes everything it made on exit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
suite=$1
debs=$(cd "$2" && pwd)
trees=${YARL_DEBIAN_TREES:-/var/cache/yarl}

if [ -z "${YARL_MOUNT_NAMESPACE:-}" ]; then
  exec env YARL_MOUNT_NAMESPACE=1 unshare --mount --propagation private bash "$0" "$@"
fi
source "$root/scripts/debian-tree.sh"

base="$trees/$suite-base"
ensure_debian_tree "$suite" "$base"
scratch=$(mktemp -d "$trees/scratch-$suite.XXXXXX")
tree="$scratch/root"
cleanup() {
  unmount_tree
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$tree" "$scratch/upper" "$scratch/work" "$trees/apt-archives-$suite/partial"
mount -t overlay overlay -o "lowerdir=$base,upperdir=$scratch/upper,workdir=$scratch/work" "$tree"
mounted_points=("$tree")
mount --bind "$trees/apt-archives-$suite" "$tree/var/cache/apt/archives"
mounted_points=("$tree/var/cache/apt/archives" "${mounted_points[@]}")
mount_tree "$tree"

module_deb=$(cd "$debs" && ls php*-yarl-deployment_*.deb)
daemon_deb=$(cd "$debs" && ls yarl-deployment-daemon_*.deb)
fail() { echo "FAILED: $*" >&2; exit 1; }
for deb in "$module_deb" "$daemon_deb"; do
  contents=$(dpkg-deb -c "$debs/$deb")
  ! grep -q ' \./usr/local/' <<<"$contents" || fail "$deb installs into /usr/local"
done
php=$(dpkg-deb -f "$debs/$module_deb" Package | sed 's/^php\(.*\)-yarl-deployment$/\1/')
mkdir -p "$tree/tmp/debs"
cp "$debs/$module_deb" "$debs/$daemon_deb" "$tree/tmp/debs/"

echo "== Installing $module_deb and $daemon_deb on Debian $suite"
in_tree "$tree" apt-get update -qq
in_tree "$tree" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "php$php-cli" systemd "/tmp/debs/$module_deb" "/tmp/debs/$daemon_deb" >"$scratch/apt.log" 2>&1 \
  || { tail -n 40 "$scratch/apt.log" >&2; exit 1; }

in_tree "$tree" php -m >"$scratch/modules.txt" 2>&1
grep -qx 'Yarl Deployment' "$scratch/modules.txt" || { cat "$scratch/modules.txt" >&2; fail "php -m does not list the module"; }
in_tree "$tree" php --ri "Yarl Deployment" | tee "$scratch/ri.txt"
grep -q '^Version => ' "$scratch/ri.txt" || fail "php --ri prints no section"

# The daemon as its unit runs it (user, group, directories, command line), and a script of
# the web server's user reaching it through the installed ini's default binding.
unit="$tree/usr/lib/systemd/system/yarl-deployment-daemon.service"
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[ -n "$exec_start" ] || fail "the unit has no ExecStart"
in_tree "$tree" install -d -o yarl-deployment -g www-data -m 0750 /run/yarl-deployment
in_tree "$tree" install -d -o yarl-deployment -g www-data -m 0755 /var/lib/yarl-deployment
chroot "$tree" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  setpriv --reuid=yarl-deployment --regid=www-data --clear-groups $exec_start >"$scratch/daemon.out" 2>&1 &
daemon_pid=$!
stop_daemon() { kill "$daemon_pid" 2>/dev/null && wait "$daemon_pid" || true; }
trap 'stop_daemon; cleanup' EXIT
for _ in $(seq 100); do
  grep -qs '^listening ' "$scratch/daemon.out" && break
  kill -0 "$daemon_pid" 2>/dev/null || { cat "$scratch/daemon.out" >&2; fail "the daemon did not start"; }
  sleep 0.1
done
status=$(in_tree "$tree" setpriv --reuid=www-data --regid=www-data --clear-groups \
  php -r 'echo (new YarlDeploymentManager())->getStatus() === YD_STATUS_ON ? "on" : "off";')
[ "$status" = on ] || fail "the module did not reach the packaged daemon (status: $status)"
echo "== The web server's user reached the daemon through the packaged binding"
stop_daemon

# The release's own systemd judges the unit (it cannot run as the manager in a chroot). It
# only warns about a value it cannot parse and ignores it, so any output is a failure.
verdict=$(in_tree "$tree" systemd-analyze verify /usr/lib/systemd/system/yarl-deployment-daemon.service 2>&1) \
  && [ -z "$verdict" ] || fail "systemd-analyze verify objects to the unit: $verdict"
# Removing the packages disables the module again: no SAPI's conf.d links its ini any more.
in_tree "$tree" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq \
  "php$php-yarl-deployment" yarl-deployment-daemon >>"$scratch/apt.log" 2>&1 \
  || { tail -n 40 "$scratch/apt.log" >&2; exit 1; }
links=$(find "$tree/etc/php/$php" -path '*/conf.d/*yarl_deployment.ini')
[ -z "$links" ] || fail "the module stays enabled after its removal: $links"
echo "== Debian $suite: packages install and remove, php -m lists the module, the unit verifies"
