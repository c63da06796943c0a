#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the project need.
# Safe to run again: it only asks apt when something is missing. Extra package names
# given as arguments are installed too. YARL_PHP_VERSION chooses the PHP engine (default:
# Debian's own, 8.2 on Debian 12, 8.4 on Debian 13): name its packages with "php$php", never
# with a fixed version, so the Debian 13 tree (scripts/test-debian13.sh) gets the same list.
set -euo pipefail
php=${YARL_PHP_VERSION:-$(. /etc/os-release && case "$VERSION_ID" in 12) echo 8.2 ;; *) echo 8.4 ;; esac)}

packages=(
  g++ cmake make pkg-config
  qt6-base-dev libsqlite3-dev libpq-dev zlib1g-dev libbz2-dev liblzma-dev libzstd-dev libdeflate-dev
  dpkg-dev file systemd debootstrap
  "php$php-dev" "php$php-cli" "php$php-cgi" libfcgi-bin php-parser
  unzip zip python3 sqlite3
  libgtest-dev libgmock-dev
  clang libclang-rt-dev 7zip
  # the fleet tests start a PostgreSQL server of their own
  postgresql
  # the web-server suite (tests/webserver)
  apache2 apache2-utils "libapache2-mod-php$php" "php$php-fpm" nginx curl
  chromium chromium-driver python3-selenium
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
