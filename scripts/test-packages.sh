#!/usr/bin/env bash
# Installs the .deb files of a build (module and daemon) into a throw-away Debian tree, as a
# user would with apt, and checks the result: the release's lintian finds no error, the
# packages upgrade an older build of themselves, an administrator's phpdismod and systemctl
# disable survive a reinstall, `php -m` lists the module and `php --ri` says "Enable => Yes",
# the module reaches the packaged daemon through the packaged configuration,
# `systemd-analyze verify` accepts the service unit and `systemd-analyze security` rates it
# 2.0 or less, and remove and purge leave no link, state or data behind.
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
mkdir -p "$tree/tmp/debs" "$tree/tmp/older"
cp "$debs/$module_deb" "$debs/$daemon_deb" "$tree/tmp/debs/"

# The same packages as an older build (revision 0~older), to upgrade from.
for deb in "$module_deb" "$daemon_deb"; do
  unpacked="$scratch/unpacked-$deb"
  dpkg-deb -R "$debs/$deb" "$unpacked"
  sed -i 's/^Version: \(.*\)-.*/Version: \1-0~older/' "$unpacked/DEBIAN/control"
  dpkg-deb -b "$unpacked" "$tree/tmp/older/$deb" >/dev/null
done

apt_in_tree() {
  in_tree "$tree" env DEBIAN_FRONTEND=noninteractive apt-get "$@" >>"$scratch/apt.log" 2>&1 \
    || { tail -n 40 "$scratch/apt.log" >&2; fail "apt-get $*"; }
}
installed_version() { in_tree "$tree" dpkg-query -W -f='${Version}' "$1"; }
cli_link="$tree/etc/php/$php/cli/conf.d/20-yarl_deployment.ini"
unit_link="$tree/etc/systemd/system/multi-user.target.wants/yarl-deployment-daemon.service"

echo "== Installing an older build of $module_deb and $daemon_deb on Debian $suite, then upgrading"
in_tree "$tree" apt-get update -qq
apt_in_tree install -y -qq --no-install-recommends "php$php-cli" systemd lintian \
  "/tmp/older/$module_deb" "/tmp/older/$daemon_deb"
[ -L "$cli_link" ] || fail "the module is not enabled for the cli SAPI after its installation"
[ -L "$unit_link" ] || fail "the unit is not enabled after its first installation"
apt_in_tree install -y -qq --no-install-recommends "/tmp/debs/$module_deb" "/tmp/debs/$daemon_deb"
version=$(dpkg-deb -f "$debs/$module_deb" Version)
[ "$(installed_version "php$php-yarl-deployment")" = "$version" ] || fail "the module package did not upgrade to $version"
[ "$(installed_version yarl-deployment-daemon)" = "$version" ] || fail "the daemon package did not upgrade to $version"
[ -L "$cli_link" ] || fail "the module is not enabled after the upgrade"
in_tree "$tree" getent passwd yarl-deployment >/dev/null || fail "no system user yarl-deployment"

# What the administrator disabled stays disabled when the packages are installed again.
in_tree "$tree" phpdismod -v "$php" -s cli yarl_deployment
in_tree "$tree" systemctl disable yarl-deployment-daemon.service >>"$scratch/apt.log" 2>&1
apt_in_tree install -y -qq --reinstall "/tmp/debs/$module_deb" "/tmp/debs/$daemon_deb"
[ ! -e "$cli_link" ] || fail "a reinstall enabled the module the administrator had disabled"
[ ! -e "$unit_link" ] || fail "a reinstall enabled the unit the administrator had disabled"
in_tree "$tree" phpenmod -v "$php" -s cli yarl_deployment
echo "== The packages upgrade an older build and keep the administrator's phpdismod and systemctl disable"

# The release's lintian: no errors. It gives no warnings today; its informational tags are
# the compiler's hardening flags (the build uses CMake's, not dpkg-buildflags), .comment
# sections and a unit without an init.d script (the daemon runs under systemd only).
lintian_report=$(in_tree "$tree" lintian --fail-on error "/tmp/debs/$module_deb" "/tmp/debs/$daemon_deb" 2>&1) \
  || fail "lintian finds errors: $lintian_report"
echo "== lintian: no errors${lintian_report:+ ($(grep -c '^[WI]:' <<<"$lintian_report") warnings and notes)}"

in_tree "$tree" php -m >"$scratch/modules.txt" 2>&1
grep -qx 'Yarl Deployment' "$scratch/modules.txt" || { cat "$scratch/modules.txt" >&2; fail "php -m does not list the module"; }
in_tree "$tree" php --ri "Yarl Deployment" | tee "$scratch/ri.txt"
grep -q '^Version => ' "$scratch/ri.txt" || fail "php --ri prints no section"
grep -qx 'Enable => Yes' "$scratch/ri.txt" || fail "php --ri does not say the module is enabled"
grep -q '^yarl_deployment.default_binding => ' "$scratch/ri.txt" || fail "php --ri shows no directives"
# The core lies beside the module, which loads it on first use: a process that uses no class
# maps no Qt (the daemon's check below makes a first use).
ext_dir=$(in_tree "$tree" php -r 'echo ini_get("extension_dir");')
[ -f "$tree$ext_dir/yarl_deployment_core.so" ] || fail "the package installs no yarl_deployment_core.so beside the module"
in_tree "$tree" php -r 'echo file_get_contents("/proc/self/maps");' >"$scratch/maps.txt"
grep -q 'yarl_deployment\.so' "$scratch/maps.txt" || fail "php -r '' did not load the module"
! grep -q 'libQt6Core' "$scratch/maps.txt" || fail "php -r '' maps Qt though it uses no class of the module"
echo "== The core is installed beside the module; php -r '' maps no Qt"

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
# (Its manual page is checked by lintian; verify would look for man itself.)
verdict=$(in_tree "$tree" systemd-analyze verify --man=no /usr/lib/systemd/system/yarl-deployment-daemon.service 2>&1) \
  && [ -z "$verdict" ] || fail "systemd-analyze verify objects to the unit: $verdict"
security=$(in_tree "$tree" systemd-analyze security --offline=true --threshold=20 \
  /usr/lib/systemd/system/yarl-deployment-daemon.service 2>&1) \
  || fail "systemd-analyze security rates the unit above 2.0: $security"
echo "== $(grep -o 'Overall exposure level.*' <<<"$security")"
# Removing the packages disables the module again: no SAPI's conf.d links its ini any more.
apt_in_tree remove -y -qq "php$php-yarl-deployment" yarl-deployment-daemon
links=$(find "$tree/etc/php/$php" -path '*/conf.d/*yarl_deployment.ini')
[ -z "$links" ] || fail "the module stays enabled after its removal: $links"
# Purging removes the ini file and forgets the module's state in every SAPI, the unit's state
# and the daemon's data.
apt_in_tree purge -y -qq "php$php-yarl-deployment" yarl-deployment-daemon
left=$(find "$tree/etc/php/$php" "$tree/var/lib/php/modules/$php" "$tree/etc/systemd/system" "$tree/var/lib/systemd/deb-systemd-helper-enabled" \
  "$tree/var/lib/systemd/deb-systemd-helper-masked" -name '*yarl*' 2>/dev/null; ls -d "$tree/var/lib/yarl-deployment" 2>/dev/null) || true
[ -z "$left" ] || fail "purging left behind: $left"
echo "== Debian $suite: packages upgrade, install, remove and purge cleanly; php -m lists the module; the unit verifies"
