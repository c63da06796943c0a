#!/usr/bin/env python3
"""Package inspection: YarlDeploymentPackage (construction, getInfo, getRequiredParams)
against ZipArchive (open, getFromName of descriptor, EULA and icon, simplexml_load_string
of the descriptor), on packages of 100, 2,000, 20,000 and 60,000 members made here.

  BENCH_BUILD_DIR=<built build dir> python3 bench/package/run.py > rows.jsonl

Per request in a running process: every round starts one PHP process per side that
inspects many times, each time with new objects, and reports the median of its
inspections after as many untimed ones.

First inspection in a fresh process: the whole process is timed, from spawn to exit, so
loading the module (or ZipArchive and SimpleXML) counts; each round takes the median of a
few processes per side, as a single process often meets a scheduler pre-emption.

A long-running process that inspects the same package again reads its descriptor once: the
reader remembers the last descriptor it read. One more row at 100 members, with a goal of its
own, inspects two packages in turn whose descriptors differ by a comment, so every inspection
reads its descriptor anew, as for a package not inspected just before.

ZipArchive runs with TZ=UTC: with TZ unset, glibc's mktime checks /etc/localtime for every
member libzip converts, a cost of the peer's set-up rather than of reading zips; that
figure is kept as one extra row, labelled. Everything runs pinned to one CPU; the sides
alternate in order from round to round. BENCH_QUICK=1 makes a smoke pass.
"""
import os
import shutil
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from benchlib import (QUICK, Row, build_paths, emit_groups, failed, interleaved, php_command,  # noqa: E402
                      pin_here, run_number, run_output, timed_process, workdir)

HERE = os.path.dirname(os.path.abspath(__file__))
ROUNDS = 3 if QUICK else 15
SIZES = (100, 2004) if QUICK else (100, 2004, 20004, 60004)
# Goals per request, TZ=UTC, by member count; and of the two packages inspected in turn,
# where every inspection reads its descriptor anew.
REQUEST_GOALS = {100: 0.6, 2004: 0.2}
ALTERNATE_GOAL = 0.5
FRESH_SIZES = (100, 2004)
# The size of the row that inspects two packages in turn.
ALTERNATE_SIZE = 100
PROCESSES_PER_ROUND = 3 if QUICK else 5


def inspections(members):
    return 5 if QUICK else max(5, min(101, 200000 // members))


class Sides:
    def __init__(self, paths, work):
        self.work = work
        tmp = os.path.join(work, "tmp")
        log = os.path.join(work, "log")
        os.makedirs(tmp, exist_ok=True)
        os.makedirs(log, exist_ok=True)
        ini = {"yarl.temp_dir": tmp, "yarl.log_dir": log}
        self.commands = {
            "ours": php_command(paths["module"], (), ini),
            "ziparchive": php_command(None, ("zip", "simplexml")),
        }

    def env(self, tz):
        env = dict(os.environ, TMPDIR=os.path.join(self.work, "tmp"))
        env.pop("TZ", None)
        if tz:
            env["TZ"] = tz
        return env

    def args(self, side, package, *extra):
        return self.commands[side] + [os.path.join(HERE, "measure.php"), side, package, *map(str, extra)]

    def clear_tmp(self):
        """An inspection may leave its temporary directory behind; every run starts alike."""
        shutil.rmtree(os.path.join(self.work, "tmp"))
        os.mkdir(os.path.join(self.work, "tmp"))

    def per_request(self, side, package, count, tz):
        def run():
            figure = run_number(self.args(side, package, count), env=self.env(tz))
            self.clear_tmp()
            return figure
        return run

    def fresh_process(self, side, package, tz):
        def once():
            elapsed = timed_process(self.args(side, package), env=self.env(tz))[0]
            self.clear_tmp()
            return elapsed
        return lambda: statistics.median(once() for _ in range(PROCESSES_PER_ROUND))


def make_packages(work):
    packages = {}
    for members in SIZES:
        path = os.path.join(work, f"package-{members}.zip")
        # Smaller data files for the big packages keep them at tens of megabytes.
        data_bytes = 10240 if members <= 2004 else 1024
        run_output(["python3", os.path.join(HERE, "make_package.py"), path, str(members), str(data_bytes)])
        packages[members] = path
    # The same package with other descriptor bytes.
    path = os.path.join(work, f"package-{ALTERNATE_SIZE}-variant.zip")
    run_output(["python3", os.path.join(HERE, "make_package.py"), path, str(ALTERNATE_SIZE), "10240", "1"])
    packages["alternate"] = packages[ALTERNATE_SIZE] + "," + path
    return packages


def what(members, case):
    return f"inspect a {members}-member package (open, name, version, EULA, icon, parameters; {case})"


def compared(row, figures):
    for ours, theirs in zip(figures["ours"], figures["ziparchive"]):
        row.add(ours, theirs)
    return row


def per_request_rows(sides, packages):
    """One row per package size with TZ=UTC, the two-packages row and the TZ-unset row; a
    size that fails (say, a reader's bound) leaves its row without data and the others still
    run."""
    cases = [(members, "UTC") for members in SIZES] + [("alternate", "UTC"), (2004, None)]
    rows = []
    for members, tz in cases:
        goal = REQUEST_GOALS.get(members) if tz else None
        if members == "alternate":
            row = Row(what(ALTERNATE_SIZE, "per request in a running process") + ", two packages in turn",
                      "ZipArchive + SimpleXML, TZ=UTC (every inspection reads its descriptor anew)", "time", "ns",
                      ALTERNATE_GOAL)
        elif tz:
            row = Row(what(members, "per request in a running process"), "ZipArchive + SimpleXML, TZ=UTC",
                      "time" if goal else "info", "ns", goal)
        else:
            row = Row(what(members, "per request in a running process") + ", TZ unset",
                      "ZipArchive + SimpleXML, TZ unset (an extra row: the peer stats /etc/localtime "
                      "per member)", "info", "ns")
        try:
            count = inspections(ALTERNATE_SIZE if members == "alternate" else members)
            figures = interleaved({side: sides.per_request(side, packages[members], count, tz)
                                   for side in ("ours", "ziparchive")}, ROUNDS,
                                  f"package: {members} members, TZ {tz or 'unset'}")
            rows.append(compared(row, figures))
        except RuntimeError as error:
            rows.append(failed("package", row, error))
    return rows


def fresh_process_rows(sides, packages):
    rows = []
    for members in FRESH_SIZES:
        package = packages[members]
        figures = interleaved({side: sides.fresh_process(side, package, "UTC")
                               for side in ("ours", "ziparchive")}, ROUNDS, f"package: fresh process, {members}")
        row = Row(what(members, "first inspection in a fresh php -n process, the whole process timed"),
                  "the same process with ZipArchive + SimpleXML, TZ=UTC", "time", "ns", 1.0, strict=True)
        rows.append(compared(row, figures))
    return rows


def main():
    paths = build_paths(os.environ["BENCH_BUILD_DIR"])
    pin_here()
    with workdir("package") as work:
        packages = make_packages(work)
        sides = Sides(paths, work)
        ok = emit_groups("package", (per_request_rows, fresh_process_rows), sides, packages)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
