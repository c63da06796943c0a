#!/usr/bin/env python3
"""A stage through the reference daemon against unzip writing the same files.

  BENCH_BUILD_DIR=<built build dir> python3 bench/stage/run.py > rows.jsonl

A 2,000-member, ~20 MB package (the fleet's distribution package: data/ of 10,000-byte
files of random bytes, deflated) is staged through the daemon, from the request until its
answer, the registry's commit included, against `unzip -q PACKAGE 'data/*' -d DIR` of the
same members into a fresh directory on the same disk, interleaved, unpinned (the daemon
runs commands on a pool of threads). Both sides start after a sync, so that neither pays
for the other's write-back. Two rows: with a warm page cache, and with a cold one (the
caches dropped before each side, as root); the cold row is left out, saying why, where the
caches cannot be dropped. The staged version is removed and the unzipped directory deleted
after each side, untimed. BENCH_QUICK=1 makes a smoke pass with three rounds.
"""
import os
import shutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "bench", "lib"))
sys.path.insert(0, os.path.join(ROOT, "tests", "fleet"))
from benchlib import QUICK, Row, Server, build_paths, emit_groups, interleaved, progress, workdir  # noqa: E402
from fleet_harness import call, make_package  # noqa: E402

ROUNDS = 3 if QUICK else 11
MEMBERS = 2000
MEMBER_BYTES = 10000
DROP_CACHES = "/proc/sys/vm/drop_caches"


def part(text):
    progress("stage", text)


def succeed(answer):
    if answer.get("status") != 1:
        raise RuntimeError(f"the daemon refused: {answer}")
    return answer


def drop_caches():
    os.sync()
    with open(DROP_CACHES, "w") as f:
        f.write("3\n")


def cold_caches_refused():
    """Why the caches cannot be dropped here, or None when they can."""
    try:
        drop_caches()
    except OSError as error:
        return f"cannot drop the page cache ({error.strerror}): run as root"
    return None


class Sides:
    """The two ways of putting the package's data/ on disk, each timed from its start."""

    def __init__(self, daemon_path, work, package):
        self.work, self.package = work, package
        self.socket = os.path.join(work, "daemon.sock")
        data = os.path.join(work, "data")
        os.makedirs(data)
        self.server = Server([daemon_path, "--binding", f"unix://{self.socket}", "--data-dir", data],
                             r"^listening ", work, "daemon")
        self.count = 0

    def prepare(self, cold):
        if cold:
            drop_caches()
        else:
            os.sync()

    def stage(self, cold):
        self.count += 1
        base_url = f"/stage-bench-{self.count}"
        self.prepare(cold)
        start = time.perf_counter()
        succeed(call(self.socket, {"cmd": "stage", "packagePath": self.package,
                                   "yarlParams": {"baseUrl": base_url}, "userParams": {}}, timeout=600))
        elapsed = time.perf_counter() - start
        succeed(call(self.socket, {"cmd": "remove", "productId": base_url}, timeout=600))
        return elapsed * 1000

    def unzip(self, cold):
        self.count += 1
        target = os.path.join(self.work, f"unzipped-{self.count}")
        os.mkdir(target)
        self.prepare(cold)
        start = time.perf_counter()
        done = os.spawnvp(os.P_WAIT, "unzip", ["unzip", "-q", self.package, "data/*", "-d", target])
        elapsed = time.perf_counter() - start
        if done != 0:
            raise RuntimeError(f"unzip failed with status {done}")
        shutil.rmtree(target)
        return elapsed * 1000


def stage_rows(sides, refused):
    size = os.path.getsize(sides.package) / 1e6
    rows = []
    for cache in ("warm", "cold"):
        what = (f"stage of a {MEMBERS}-member, {size:.1f} MB package through the reference daemon "
                f"(registry commit included), {cache} page cache, unpinned")
        peer = "unzip -q of the same members to the same disk"
        if cache == "cold" and refused:
            rows.append(Row(what, peer, "info", "ms", note=refused))
            continue
        cold = cache == "cold"
        figures = interleaved({"stage": lambda: sides.stage(cold), "unzip": lambda: sides.unzip(cold)},
                              ROUNDS, f"stage: {cache} page cache")
        row = Row(what, peer, "time", "ms", 0.5)
        for ours, theirs in zip(figures["stage"], figures["unzip"]):
            row.add(ours, theirs)
        rows.append(row)
    return rows


def main():
    paths = build_paths(os.environ["BENCH_BUILD_DIR"])
    with workdir("stage") as work:
        package = make_package(os.path.join(work, "package.zip"), "1", members=MEMBERS, member_bytes=MEMBER_BYTES)
        refused = cold_caches_refused()
        sides = Sides(paths["daemon"], work, package)
        with sides.server:
            ok = emit_groups("stage", (stage_rows,), sides, refused)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
