# Shared by scripts that run the system in a working directory (main-job.sh, console.sh);
# source it. Each function takes the working directory as its first argument.

# One configuration for the daemon and PHP: both find the socket "yarl_deployment.sock" in
# yarl.temp_dir; the module's own log goes to yarl.log_dir. Further lines are appended.
write_yarl_ini() {
  local work=$1
  shift
  {
    echo '[PHP]'
    echo "yarl.temp_dir = \"$work\""
    echo "yarl.log_dir = \"$work\""
    echo 'yarl_deployment.default_binding = "unix://yarl_deployment.sock"'
    printf '%s\n' "$@"
  } > "$work/yarl.ini"
}

# Zips versions 1.0 and 1.1 of the example package as packages/shop-VERSION.zip.
zip_example_packages() {
  local work=$1 root=$2 version tree
  mkdir -p "$work/packages"
  for version in 1.0 1.1; do
    tree="$work/packages/shop-$version"
    rm -rf "$tree" "$tree.zip"
    cp -r "$root/examples/shop-package" "$tree"
    grep -rl '@VERSION@' "$tree" | xargs sed -i "s/@VERSION@/$version/g"
    (cd "$tree" && zip -q -r "$tree.zip" .)
  done
}

# Starts the daemon on the working directory's configuration and waits until it listens;
# sets daemon_pid. Exits when it does not start. Applications go to WORK/apps, where package
# scripts can reach them (the data directory WORK/daemon is the daemon's alone); as root,
# the daemon runs package scripts as nobody.
start_daemon() {
  local work=$1 daemon=$2
  local scripts=(--install-dir "$work/apps")
  if [ "$(id -u)" = 0 ]; then
    scripts+=(--script-user nobody)
  fi
  "$daemon" --config "$work/yarl.ini" --data-dir "$work/daemon" "${scripts[@]}" >"$work/daemon.out" 2>"$work/daemon.err" &
  daemon_pid=$!
  for _ in $(seq 100); do
    grep -q '^listening ' "$work/daemon.out" && return 0
    kill -0 "$daemon_pid" 2>/dev/null || { cat "$work/daemon.err" >&2; daemon_pid=; exit 1; }
    sleep 0.1
  done
  echo "The daemon did not start" >&2
  exit 1
}
