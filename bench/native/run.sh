#!/usr/bin/env bash
# Runs the native micro-benchmarks and prints one markdown table row per comparison.
#   BENCH_BUILD_DIR=<configured and built build dir> bash bench/native/run.sh
# BENCH_QUICK=1 makes a short smoke pass. Only the rows go to stdout.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin="${BENCH_BUILD_DIR:?set BENCH_BUILD_DIR to the build directory}/bench/native"

if [[ "${BENCH_QUICK:-0}" == 1 ]]; then
    repetitions=2 min_time=0.01
else
    repetitions=7 min_time=0.5
fi

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

for program in json log store; do
    echo "== yarl_bench_$program ($repetitions repetitions, min time $min_time s)" >&2
    # Repetitions of the benchmarks interleave, so that a baseline and ours share the
    # machine's ups and downs.
    "$bin/yarl_bench_$program" \
        --benchmark_repetitions="$repetitions" \
        --benchmark_min_time="$min_time" \
        --benchmark_report_aggregates_only=true \
        --benchmark_enable_random_interleaving=true \
        --benchmark_out="$results/$program.json" \
        --benchmark_out_format=json >&2
done

python3 "$here/compare.py" "$results"/*.json
