#!/usr/bin/env bash
# A throw-away PostgreSQL server for the fleet's tests, demo and benchmarks: its data and its
# unix socket in DIR (no TCP), run as an unprivileged user (postgres when started as root),
# stopped by the pid it recorded.
#
#   scripts/throwaway-postgres.sh start DIR   makes the server (or starts it again on the data it
#                                             has) and prints the libpq connection string of its
#                                             database "yarl" once the server accepts it
#   scripts/throwaway-postgres.sh stop DIR    stops it at once (SIGQUIT to its pid) and waits
set -euo pipefail
command=$1
dir=$(cd "$2" && pwd)
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
[ -x "$bin/initdb" ] || { echo "PostgreSQL's server programs are not installed (Debian package postgresql)" >&2; exit 1; }
as_server=()
if [ "$(id -u)" = 0 ]; then
  as_server=(runuser -u postgres --)
  chown postgres: "$dir"
fi

server_pid() { head -n1 "$dir/data/postmaster.pid" 2>/dev/null || true; }

start_server() {
  "${as_server[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses='' -k $dir -c fsync=off -c max_connections=200" start >/dev/null \
    || { tail -n 20 "$dir/server.log" >&2; exit 1; }
}

case $command in
start)
  if [ -e "$dir/data/PG_VERSION" ]; then
    start_server
  else
    "${as_server[@]}" "$bin/initdb" -D "$dir/data" -A trust -U yarl --no-sync -E UTF8 >"$dir/initdb.log" 2>&1 \
      || { cat "$dir/initdb.log" >&2; exit 1; }
    start_server
    "${as_server[@]}" "$bin/createdb" -h "$dir" -U yarl yarl
  fi
  echo "host=$dir user=yarl dbname=yarl"
  ;;
stop)
  pid=$(server_pid)
  [ -n "$pid" ] || exit 0
  kill -QUIT "$pid" 2>/dev/null || exit 0
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || exit 0; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
