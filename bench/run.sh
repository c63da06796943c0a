#!/usr/bin/env bash
# Builds the benchmarks and runs them all, printing one table of medians, spreads, per-round
# ratios and verdicts.
#   bash bench/run.sh           full run; its table also replaces the results in bench/README.md
#   bash bench/run.sh --quick   short smoke pass (also BENCH_QUICK=1); README untouched
# BENCH_PARTS picks parts (default: all of "sockets daemon package startup native fleet stage"); a run of only
# some parts leaves the README alone too. BENCH_CPU is the CPU per-call rows are pinned to
# (0); BENCH_SKIP_SETUP=1 skips installing packages; BENCH_BUILD_DIR (build-bench).
# Each part prints its rows as JSON lines on stdout and its progress on stderr;
# bench/lib/report.py makes the table.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
quick=${BENCH_QUICK:-0}
[ "${1:-}" = "--quick" ] && quick=1
all_parts="sockets daemon package startup native fleet stage"
parts=${BENCH_PARTS:-$all_parts}

[ "${BENCH_SKIP_SETUP:-0}" = 1 ] || bash "$root/bench/setup.sh" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DYARL_BENCHMARKS=ON >/dev/null
# The module, the daemon and the benchmark programs; the tests are not needed here.
cmake --build "$build" -j "$(nproc)" --target yarl_deployment yarl-deployment-daemon \
    bench-fixed-answer-server bench-floor-client bench-load-client bench-products-answer \
    yarl_bench_json yarl_bench_log yarl_bench_store >&2
# The statistics every verdict rests on are checked before anything is measured.
if ! checks=$(python3 -m unittest discover -s "$root/bench/lib" -p 'test_*.py' 2>&1); then
    echo "$checks" >&2
    exit 1
fi

loadavg() { cut -d ' ' -f 1-3 /proc/loadavg; }
machine() {
    local cpu
    cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    echo "$(uname -srm), ${cpu:-unknown CPU} × $(nproc), $(php -r 'echo "PHP ", PHP_VERSION;')"
}

# Every run keeps its rows, so that two runs can be compared:
#   python3 bench/lib/report.py --compare FIRST.jsonl SECOND.jsonl
mkdir -p "$build/bench-runs"
suffix=""
[ "$quick" = 1 ] && suffix=-quick
rows=$build/bench-runs/$(date -u '+%Y%m%dT%H%M%SZ')$suffix.jsonl
: >"$rows"
failed=()
load_before=$(loadavg)
started=$(date -u '+%Y-%m-%d %H:%M UTC')
for part in $parts; do
    echo "== $part" >&2
    if [ -f "$root/bench/$part/run.py" ]; then
        command=(python3 "$root/bench/$part/run.py")
    else
        command=(bash "$root/bench/$part/run.sh")
    fi
    if ! BENCH_BUILD_DIR=$build BENCH_QUICK=$quick "${command[@]}" >>"$rows"; then
        failed+=("$part")
    fi
done

table=$(
    echo "Run of $started on $(machine); load average $load_before before, $(loadavg) after;"
    echo "$([ "$quick" = 1 ] && echo "quick smoke pass (few rounds: figures not for comparison)" || echo "full run");"
    echo "per-call rows pinned to CPU ${BENCH_CPU:-0}, throughput rows unpinned."
    echo
    python3 "$root/bench/lib/report.py" "$rows"
)
echo "$table"
echo "Rows of this run: $rows" >&2

if [ ${#failed[@]} -gt 0 ]; then
    echo "Benchmark parts that failed: ${failed[*]}" >&2
    exit 1
fi
if [ "$quick" = 0 ] && [ "$parts" = "$all_parts" ]; then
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
