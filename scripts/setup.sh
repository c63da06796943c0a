#!/usr/bin/env bash
# Installs the Debian packages that building and running the module and the daemon need;
# with --tests also what the tests need (web servers, a browser, clang for fuzzing, lintian,
# debootstrap). Extra package names given as arguments are installed too.
#
#   scripts/setup.sh [--tests] [PACKAGE...]
#
# Safe to run again: it only asks apt when something is missing. No service that a package
# brings is started or left enabled: policy-rc.d refuses starts while apt runs, and units the
# installation enabled are disabled again (they can be enabled by hand later). YARL_PHP_VERSION
# chooses the PHP engine (default: Debian's own, 8.2 on Debian 12, 8.4 on Debian 13): name its
# packages with "php$php", never with a fixed version, so the Debian 13 tree
# (scripts/test-debian13.sh) gets the same list.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/steps.sh"
php=${YARL_PHP_VERSION:-$(. /etc/os-release && case "$VERSION_ID" in 12) echo 8.2 ;; *) echo 8.4 ;; esac)}

with_tests=no
if [ "${1:-}" = --tests ]; then
  with_tests=yes
  shift
fi

# The main job: build the module and the daemon (help2man makes the daemon's manual page;
# CMake's configure step looks for python3 and the compression libraries), zip the example
# package, run the example.
packages=(
  g++ cmake make pkg-config
  qt6-base-dev libsqlite3-dev libpq-dev libssl-dev zlib1g-dev libbz2-dev liblzma-dev libzstd-dev libdeflate-dev
  "php$php-dev" "php$php-cli"
  unzip zip python3 help2man
  "$@"
)
if [ "$with_tests" = yes ]; then
  packages+=(
    libgtest-dev libgmock-dev
    "php$php-cgi" libfcgi-bin php-parser 7zip
    # the fuzz targets
    clang libclang-rt-dev
    # the Debian packages, their checks and the Debian trees
    dpkg-dev file systemd debootstrap lintian
    # the registry tests read and damage registry files with the sqlite3 program
    sqlite3
    # the fleet tests start a PostgreSQL server of their own
    postgresql
    # the web-server suite (tests/webserver) and the console's browser tests
    apache2 apache2-utils "libapache2-mod-php$php" "php$php-fpm" nginx curl
    chromium chromium-driver python3-selenium
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

use_step_log "${YARL_BUILD_DIR:-$root/build}/logs/setup.log"
export DEBIAN_FRONTEND=noninteractive

# The units enabled now, to tell those the installation enables.
enabled_units() {
  find /etc/systemd/system -mindepth 2 -maxdepth 2 -path '*.wants/*' -printf '%f\n' 2>/dev/null | sort -u
}

# While apt runs, invoke-rc.d and deb-systemd-invoke ask policy-rc.d, and 101 refuses the start.
policy=/usr/sbin/policy-rc.d
saved_policy=$policy.yarl-saved
restore_policy() {
  rm -f "$policy"
  [ ! -e "$saved_policy" ] || mv "$saved_policy" "$policy"
}
refuse_service_starts() {
  [ -e "$saved_policy" ] || [ ! -e "$policy" ] || mv "$policy" "$saved_policy"
  trap restore_policy EXIT
  printf '#!/bin/sh\n# Written by scripts/setup.sh while it installs packages: no service starts.\nexit 101\n' >"$policy"
  chmod 755 "$policy"
}

# Units the installation enabled are disabled again, through deb-systemd-helper so that a later
# upgrade of their package keeps them disabled.
disable_new_units() {
  local before=$1 unit
  command -v deb-systemd-helper >/dev/null || return 0
  for unit in $(comm -13 <(echo "$before") <(enabled_units)); do
    deb-systemd-helper disable "$unit" >>"$YARL_STEP_LOG" 2>&1 || true
    echo "   left disabled: $unit (systemctl enable --now $unit to use it)"
  done
}

run_step "Reading Debian's package lists (apt-get update, about 30 seconds)" apt-get update -qq
count=$(apt-get install -s --no-install-recommends "${missing[@]}" | grep -c '^Inst ' || true)
units_before=$(enabled_units)
refuse_service_starts
run_step "Installing $count Debian packages (about $(( count / 40 + 1 )) minutes)" \
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
restore_policy
trap - EXIT
disable_new_units "$units_before"
