#!/usr/bin/env bash
# Runs the native micro-benchmarks pinned to one CPU and prints one row per comparison
# (JSON lines, see bench/lib/report.py).
#   BENCH_BUILD_DIR=<configured and built build dir> bash bench/native/run.sh
# BENCH_QUICK=1 makes a short smoke pass; BENCH_CPU picks the CPU (0 by default).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin="${BENCH_BUILD_DIR:?set BENCH_BUILD_DIR to the build directory}/bench/native"

if [[ "${BENCH_QUICK:-0}" == 1 ]]; then
    repetitions=3 min_time=0.01
else
    repetitions=15 min_time=0.2
fi

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

for program in json log store; do
    echo "== yarl_bench_$program ($repetitions repetitions, min time $min_time s)" >&2
    # Each repetition is one round; with random interleaving the repetitions of a baseline
    # and of ours alternate, so that both share the machine's ups and downs.
    taskset -c "${BENCH_CPU:-0}" "$bin/yarl_bench_$program" \
        --benchmark_repetitions="$repetitions" \
        --benchmark_min_time="$min_time" \
        --benchmark_display_aggregates_only=true \
        --benchmark_enable_random_interleaving=true \
        --benchmark_out="$results/$program.json" \
        --benchmark_out_format=json >&2
done

python3 "$here/compare.py" "$results"/*.json
