#!/usr/bin/env bash
# Builds the benchmarks and runs them all, printing one table of figures and ratios.
#   bash bench/run.sh          full run; its table also replaces the results in bench/README.md
#   bash bench/run.sh --quick  short smoke pass; README untouched
# Each part (bench/<part>/run.sh) prints markdown table rows on stdout and progress on stderr.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
quick=0
[ "${1:-}" = "--quick" ] && quick=1

[ "${BENCH_SKIP_SETUP:-0}" = 1 ] || bash "$root/bench/setup.sh" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DYARL_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >&2

machine() {
    local cpu
    cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    echo "$(uname -srm), ${cpu:-unknown CPU} × $(nproc), $(php -r 'echo "PHP ", PHP_VERSION;')"
}

rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
failed=()
for part in sockets package native; do
    echo "== $part" >&2
    if ! BENCH_BUILD_DIR=$build BENCH_QUICK=$quick bash "$root/bench/$part/run.sh" >>"$rows"; then
        failed+=("$part")
    fi
done

table=$(
    echo "Run of $(date -u '+%Y-%m-%d %H:%M UTC') on $(machine)."
    echo
    echo "| what | ours | compared with | theirs | ratio | goal | met |"
    echo "|---|---|---|---|---|---|---|"
    cat "$rows"
)
echo "$table"

if [ ${#failed[@]} -gt 0 ]; then
    echo "Benchmark parts that failed: ${failed[*]}" >&2
    exit 1
fi
if [ "$quick" = 0 ]; then
    readme=$root/bench/README.md
    python3 - "$readme" "$table" <<'PY'
import sys
path, table = sys.argv[1], sys.argv[2]
text = open(path, encoding="utf-8").read()
start, end = "<!-- results -->", "<!-- /results -->"
head, rest = text.split(start, 1)
tail = rest.split(end, 1)[1]
open(path, "w", encoding="utf-8").write(f"{head}{start}\n{table}\n{end}{tail}")
PY
    echo "Results written to bench/README.md" >&2
fi
