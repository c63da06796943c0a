#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the project need.
# Safe to run again: it only asks apt when something is missing. Extra package names
# given as arguments are installed too.
set -euo pipefail

# The PHP version of the distribution's packages (8.2 on Debian 12).
php_version=${YARL_PHP_VERSION:-8.2}

packages=(
  g++ cmake make pkg-config
  qt6-base-dev libsqlite3-dev zlib1g-dev
  "php$php_version-dev" "php$php_version-cli" "php$php_version-cgi" libfcgi-bin php-parser
  unzip zip python3
  libgtest-dev libgmock-dev
  # the web-server suite (tests/webserver)
  apache2 apache2-utils "libapache2-mod-php$php_version" "php$php_version-fpm" nginx curl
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
