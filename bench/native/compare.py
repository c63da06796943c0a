#!/usr/bin/env python3
"""Prints one row (a JSON line for report.py) per comparison from Google Benchmark JSON files.

Every repetition of a benchmark is one round: with random interleaving the repetitions of
ours and of the baseline alternate, so repetition i of both shares the machine's state,
and the ratio is taken per repetition (real time, or the bytes_per_second counter where a
row compares throughput)."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from benchlib import Row  # noqa: E402

# (what, ours, baseline, kind, limit); kinds as in benchlib; "throughput" rows compare
# bytes per second.
ROWS = [
    ("JSON event parser, ~1 MB of records (in place, copy included)",
     "jsonParser/large", "rapidJsonReader/large", "throughput", 0.8),
    ("JSON event parser, a ~200-byte request (in place, copy included)",
     "jsonParser/small", "rapidJsonReader/small", "time", 1.25),
    ("JSON event parser, the daemon's ~200-byte answer to a stage (in place, copy included)",
     "jsonParser/answer", "rapidJsonReader/answer", "time", 1.25),
    ("Log statement below the verbosity",
     "inactiveStatement", None, "absolute", 2.0),
    ("Log statement, one line to a file",
     "fileLine", "bareWrite", "time", 1.3),
    ("Log statement, one line to a file with rotation on (no rotation due)",
     "fileLineWithRotation", "fileLine", "added", 1000.0),
    ("Log statement, one line to a file with rotation on (no rotation due), its check included",
     "fileLineWithRotation", "bareWrite", "time", 1.3),
    ("YDApplicationVersion::store of a new version (file, autocommit)",
     "storeNewVersion", "storeNewVersionPlain", "time", 1.2),
    ("YDApplicationVersion::getByApplicationId, 100 versions with the same parameters",
     "versionsOfApplication/0", "versionsOfApplicationPlain/0", "time", 1.2),
    ("YDApplicationVersion::getByApplicationId, 100 versions each with its own parameters",
     "versionsOfApplication/1", "versionsOfApplicationPlain/1", "time", 1.2),
]

BASELINE_NAMES = {
    "rapidJsonReader/large": "RapidJSON Reader (insitu), -O3",
    "rapidJsonReader/small": "RapidJSON Reader (insitu), -O3",
    "rapidJsonReader/answer": "RapidJSON Reader (insitu), -O3",
    "bareWrite": "fprintf + fflush of the same line",
    "fileLine": "the same line without rotation",
    "storeNewVersionPlain": "SQLite C API, same statements",
    "versionsOfApplicationPlain/0": "SQLite C API, same query",
    "versionsOfApplicationPlain/1": "SQLite C API, same query",
}

TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def repetitions(paths):
    """benchmark name -> list of (nanoseconds, bytes per second) by repetition; a benchmark
    that reported an error maps to None."""
    found = {}
    for path in paths:
        with open(path) as f:
            for entry in json.load(f)["benchmarks"]:
                if entry.get("run_type") != "iteration":
                    continue
                name = entry["run_name"].removesuffix("/real_time")
                runs = found.setdefault(name, {})
                if runs is None or entry.get("error_occurred"):
                    found[name] = None
                    continue
                runs[entry.get("repetition_index", 0)] = (
                    entry["real_time"] * TO_NS[entry["time_unit"]], entry.get("bytes_per_second"))
    return {name: [runs[i] for i in sorted(runs)] if runs is not None else None
            for name, runs in found.items()}


def row(results, what, ours, baseline, kind, limit):
    unit = "B/s" if kind == "throughput" else "ns"
    result = Row(what, BASELINE_NAMES.get(baseline), kind, unit, limit)
    mine, base = results.get(ours), results.get(baseline) if baseline else None
    if mine is None or (baseline and base is None):
        result.note = "failed or missing"
        return result
    figure = 1 if kind == "throughput" else 0
    for index, run in enumerate(mine):
        result.add(run[figure], base[index][figure] if base else None)
    return result


def main():
    results = repetitions(sys.argv[1:])
    for spec in ROWS:
        row(results, *spec).emit()


if __name__ == "__main__":
    main()
