#!/usr/bin/env python3
"""Prints one markdown row per comparison from Google Benchmark JSON files.

Each benchmark is read as the median of its repetitions (real time, and the
bytes_per_second counter where a row compares throughput)."""
import json
import sys

# (what, ours, baseline, kind, limit); kinds:
#   time        ours / baseline time must stay <= limit
#   throughput  ours / baseline throughput must stay >= limit
#   absolute    ours must stay <= limit nanoseconds; no baseline
#   added       ours - baseline must stay <= limit nanoseconds
ROWS = [
    ("JSON event parser, ~1 MB of records (in place, copy included)",
     "jsonParser/large", "rapidJsonReader/large", "throughput", 0.8),
    ("JSON event parser, ~200-byte request (in place, copy included)",
     "jsonParser/small", "rapidJsonReader/small", "time", 1.25),
    ("Log statement below the verbosity",
     "inactiveStatement", None, "absolute", 2.0),
    ("Log statement, one line to a file",
     "fileLine", "bareWrite", "time", 1.3),
    ("Log statement, one line to a file with rotation on (no rotation due)",
     "fileLineWithRotation", "fileLine", "added", 1000.0),
    ("YDApplicationVersion::store of a new version (file, autocommit)",
     "storeNewVersion", "storeNewVersionPlain", "time", 1.2),
    ("YDApplicationVersion::getByApplicationId, 100 versions with the same parameters",
     "versionsOfApplication/0", "versionsOfApplicationPlain/0", "time", 1.2),
    ("YDApplicationVersion::getByApplicationId, 100 versions each with its own parameters",
     "versionsOfApplication/1", "versionsOfApplicationPlain/1", "time", 1.2),
]

BASELINE_NAMES = {
    "rapidJsonReader/large": "RapidJSON Reader (insitu)",
    "rapidJsonReader/small": "RapidJSON Reader (insitu)",
    "bareWrite": "fprintf + fflush of the same line",
    "fileLine": "the same line without rotation",
    "storeNewVersionPlain": "SQLite C API, same statements",
    "versionsOfApplicationPlain/0": "SQLite C API, same query",
    "versionsOfApplicationPlain/1": "SQLite C API, same query",
}

TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def medians(paths):
    found = {}
    for path in paths:
        with open(path) as f:
            for entry in json.load(f)["benchmarks"]:
                if entry.get("aggregate_name") != "median":
                    continue
                name = entry["run_name"].removesuffix("/real_time")
                found[name] = {
                    "ns": entry["real_time"] * TO_NS[entry["time_unit"]],
                    "bps": entry.get("bytes_per_second"),
                    "error": entry.get("error_occurred", False),
                }
    return found


def time_text(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def rate_text(bps):
    return f"{bps / 2**20:.0f} MiB/s"


def row(results, what, ours, baseline, kind, limit):
    mine = results.get(ours)
    base = results.get(baseline) if baseline else None
    if mine is None or (baseline and base is None):
        return [what, "missing", BASELINE_NAMES.get(baseline, "–"), "–", "–", "–", "no"]
    if kind == "absolute":
        return [what, time_text(mine["ns"]), "(absolute goal)", "–", "–",
                f"≤ {limit:g} ns", "yes" if mine["ns"] <= limit else "no"]
    if kind == "throughput":
        ratio = mine["bps"] / base["bps"]
        cells = [rate_text(mine["bps"]), rate_text(base["bps"]),
                 f"{ratio:.2f}× throughput", f"≥ {limit:g}× throughput", ratio >= limit]
    elif kind == "added":
        added = mine["ns"] - base["ns"]
        cells = [time_text(mine["ns"]), time_text(base["ns"]),
                 f"{mine['ns'] / base['ns']:.2f}× time ({'+' if added >= 0 else '−'}{time_text(abs(added))} per line)",
                 f"≤ +{time_text(limit)} per line", added <= limit]
    else:
        ratio = mine["ns"] / base["ns"]
        cells = [time_text(mine["ns"]), time_text(base["ns"]),
                 f"{ratio:.2f}× time", f"≤ {limit:g}× time", ratio <= limit]
    met = cells[4] and not mine["error"] and not base["error"]
    return [what, cells[0], BASELINE_NAMES[baseline], cells[1], cells[2], cells[3], "yes" if met else "no"]


def main():
    results = medians(sys.argv[1:])
    for spec in ROWS:
        print("| " + " | ".join(row(results, *spec)) + " |")


if __name__ == "__main__":
    main()
