#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the project need.
# Safe to run again: it only asks apt when something is missing. Extra package names
# given as arguments are installed too.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  qt6-base-dev libsqlite3-dev zlib1g-dev libbz2-dev liblzma-dev libzstd-dev
  php8.2-dev php8.2-cli php8.2-cgi libfcgi-bin php-parser
  unzip zip python3
  libgtest-dev libgmock-dev
  clang-14 libclang-rt-14-dev 7zip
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
