#!/usr/bin/env bash
# Builds the project against PHP 8.4 in a Debian 13 ("trixie") tree and runs the whole test
# suite there. The tree is made once with debootstrap from the machine's own Debian mirror
# and kept outside the checkout ($YARL_DEBIAN13_TREE, default /var/cache/yarl/debian13), with
# its build folder and compiler cache, so a later run costs an incremental build and the tests.
# The fuzz smoke runs stay on the main machine (YARL_DEBIAN13_FUZZ_SECONDS runs them here too).
# The packages come from scripts/setup.sh. Runs as root; everything it mounts is unmounted
# on exit, failure included (and lives in a mount namespace of its own besides).
#
#   scripts/test-debian13.sh [PACKAGE_DIR]   also builds the .deb files and copies them there
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=${YARL_DEBIAN13_TREE:-/var/cache/yarl/debian13}
php=8.4
packages=${1:+$(mkdir -p "$1" && cd "$1" && pwd)}

if [ -z "${YARL_MOUNT_NAMESPACE:-}" ]; then
  exec env YARL_MOUNT_NAMESPACE=1 unshare --mount --propagation private bash "$0" "$@"
fi
source "$root/scripts/debian-tree.sh"

ensure_debian_tree trixie "$tree"
# One run at a time uses the tree's source, build folder and cache.
exec {run_lock}>"$tree.run.lock"
flock "$run_lock"
trap unmount_tree EXIT
mount_tree "$tree"
copy_checkout "$root" "$tree/root/yarl/source"

echo "== Debian 13: installing packages, building against PHP $php, running the tests"
in_tree "$tree" YARL_PHP_VERSION=$php bash /root/yarl/source/scripts/setup.sh ccache
in_tree "$tree" YARL_PHP_VERSION=$php YARL_BUILD_DIR=/root/yarl/build \
  YARL_CMAKE_OPTIONS="${YARL_CMAKE_OPTIONS:-}" \
  YARL_FUZZ_SECONDS="${YARL_DEBIAN13_FUZZ_SECONDS:-0}" \
  CCACHE_DIR=/root/yarl/ccache CCACHE_MAXSIZE=2G \
  CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache \
  bash /root/yarl/source/scripts/run-tests.sh

if [ -n "$packages" ]; then
  in_tree "$tree" cmake -DCMAKE_INSTALL_PREFIX=/usr /root/yarl/build >/dev/null
  in_tree "$tree" cmake --build /root/yarl/build --target package >/dev/null
  rm -f "$packages"/*.deb
  cp "$tree"/root/yarl/build/packages/*.deb "$packages/"
  echo "== Debian 13 packages: $(cd "$packages" && echo *.deb)"
fi
