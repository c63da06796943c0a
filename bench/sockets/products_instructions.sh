#!/usr/bin/env bash
# Instructions per getProducts call (callgrind), through the module and in plain PHP with
# json_decode to arrays, against a fixed-answer server with the daemon's answer for N
# products of 3 versions: a measure that holds on a busy machine, unlike times.
#
#   bash bench/sockets/products_instructions.sh BUILD_DIR [N...]     (default 10 100 1000 10000)
#
# BUILD_DIR must be configured with -DYARL_BENCHMARKS=ON (bench-products-answer and
# bench-fixed-answer-server built); valgrind comes with bench/setup.sh. The per-call figure is the difference between runs of
# 6 and 1 calls, divided by 5, so start-up is left out.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd); shift
sizes=${*:-10 100 1000 10000}
work=$(mktemp -d)
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

instructions() { # VARIANT CALLS
    valgrind --tool=callgrind --callgrind-out-file="$work/out" \
        php -n -d extension="$build/src/ext/phpext/yarl_deployment.so" -d extension=sockets \
        "$here/products_instructions.php" "$1" "$work/sock" "$2" >/dev/null 2>"$work/log"
    sed -n 's/^==[0-9]*== Collected : //p' "$work/log"
}

printf '%-9s %15s %15s %7s\n' products module json_decode ratio
for n in $sizes; do
    "$build/bench/sockets/bench-products-answer" "$n" 3 > "$work/answer"
    "$build/bench/sockets/bench-fixed-answer-server" "$work/sock" "$work/answer" > "$work/server.out" &
    server=$!
    while ! grep -q listening "$work/server.out" 2>/dev/null; do sleep 0.05; done
    module=$(( ($(instructions module 6) - $(instructions module 1)) / 5 ))
    plain=$(( ($(instructions json_decode 6) - $(instructions json_decode 1)) / 5 ))
    printf '%-9s %15d %15d %7s\n' "$n" "$module" "$plain" "$(awk "BEGIN { printf \"%.2f\", $module / $plain }")"
    kill "$server"; wait "$server" 2>/dev/null || true; server=
    rm -f "$work/sock" "$work/server.out"
done
