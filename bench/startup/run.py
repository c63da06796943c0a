#!/usr/bin/env python3
"""What loading the module costs every PHP process: `php -n -r ''` with the module against
the same without it, the whole process timed from spawn to exit, and its peak RSS. Such a
process uses no class of the module, so it never loads the module's core (nor Qt).

  BENCH_BUILD_DIR=<built build dir> python3 bench/startup/run.py > rows.jsonl

Pinned to one CPU; each round starts a few processes of each kind, in an order that
changes from round to round, and keeps their median (a single process often meets a
scheduler pre-emption of several milliseconds). BENCH_QUICK=1 makes a smoke pass.
"""
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from benchlib import (QUICK, Row, build_paths, emit_groups, interleaved, php_command,  # noqa: E402
                      pin_here, timed_process, workdir)

ROUNDS = 3 if QUICK else 21
PROCESSES_PER_ROUND = 3 if QUICK else 7
# A process that loads the module and uses none of its classes pays almost nothing.
TIME_RATIO_GOAL = 1.03
ADDED_RSS_GOAL_BYTES = 1 * 2**20


def startup_rows(paths, work):
    ini = {"yarl.log_dir": work, "yarl.temp_dir": work}
    commands = {"module": php_command(paths["module"], (), ini) + ["-r", ""],
                "bare": php_command(None) + ["-r", ""]}
    peaks = {name: [] for name in commands}

    def variant(name):
        def run():
            samples = [timed_process(commands[name]) for _ in range(PROCESSES_PER_ROUND)]
            peaks[name].append(statistics.median(rss for _, rss in samples))
            return statistics.median(elapsed for elapsed, _ in samples)
        return run

    times = interleaved({name: variant(name) for name in commands}, ROUNDS, "startup")
    time_row = Row("start-up of php -n -r '' with the module, the whole process timed",
                   "the same without the module", "time", "ns", TIME_RATIO_GOAL)
    rss_row = Row("peak RSS of php -n -r '' with the module", "the same without the module",
                  "added", "B", ADDED_RSS_GOAL_BYTES)
    for index in range(ROUNDS):
        time_row.add(times["module"][index], times["bare"][index])
        rss_row.add(peaks["module"][index], peaks["bare"][index])
    return [time_row, rss_row]


def main():
    paths = build_paths(os.environ["BENCH_BUILD_DIR"])
    pin_here()
    with workdir("startup") as work:
        ok = emit_groups("startup", (startup_rows,), paths, work)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
