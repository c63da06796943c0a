#!/usr/bin/env python3
"""The fleet: daemons in fleet mode on one machine with a throw-away PostgreSQL server.

  BENCH_BUILD_DIR=<built build dir> python3 bench/fleet/run.py > rows.jsonl

  1. Switch: from activate's answer until every node's "current" link points at the new
     version, at 10 and at 30 nodes (activating two versions in turn);
  2. Distribution: a 2,000-member, ~20 MB package staged through one node of 10 until all
     10 have staged it, against 10 local stages of the same package by a single daemon
     divided by the machine's CPUs (the work the fleet cannot avoid), interleaved;
  3. Idle cost: CPU time of 30 idle nodes and of PostgreSQL together over a minute, in five
     windows.
BENCH_QUICK=1 makes a smoke pass with few rounds, 3 and 6 nodes and a short idle window.
"""
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "bench", "lib"))
sys.path.insert(0, os.path.join(ROOT, "tests", "fleet"))
from benchlib import QUICK, Row, interleaved, progress  # noqa: E402
import fleet_harness  # noqa: E402
from fleet_harness import Fleet, call, make_package, wait_until  # noqa: E402

fleet_harness.BUILD_DIR = os.environ.get("BENCH_BUILD_DIR", fleet_harness.BUILD_DIR)
fleet_harness.DAEMON = os.path.join(fleet_harness.BUILD_DIR, "src", "daemon", "yarl-deployment-daemon")
SWITCH_ROUNDS = 3 if QUICK else 15
SWITCH_NODES = (3, 6) if QUICK else (10, 30)
DISTRIBUTION_ROUNDS = 2 if QUICK else 5
DISTRIBUTION_NODES = 3 if QUICK else 10
MEMBERS = 200 if QUICK else 2000
MEMBER_BYTES = 10000
IDLE_NODES = 6 if QUICK else 30
IDLE_SECONDS = 10 if QUICK else 60
IDLE_ROUNDS = 2 if QUICK else 5
# BENCH_FLEET_ROWS picks rows: switch, distribution, idle.
ROWS = os.environ.get("BENCH_FLEET_ROWS", "switch distribution idle").split()


def part(text):
    progress("fleet", text)


def succeed(answer):
    if answer.get("status") != 1:
        raise RuntimeError(answer)
    return answer


def started_fleet(nodes):
    fleet = Fleet(node_timeout=15)
    fleet.start_store()
    for index in range(nodes):
        fleet.start_node(f"n{index:02d}")
    return fleet


def switch_row(work, nodes):
    row = Row(f"fleet switch, {nodes} nodes: activate's answer until every current link points at it",
              None, "absolute", "ms", limit=100 if nodes <= 10 else 300,
              goal="≤ 100 ms at 10 nodes, ≤ 300 ms at 30")
    fleet = started_fleet(nodes)
    try:
        first = sorted(fleet.nodes)
        for version in ("1", "2"):
            succeed(fleet.stage(first[0], make_package(os.path.join(work, f"switch-{version}.zip"), version)))
        for index in range(SWITCH_ROUNDS):
            version = "1" if index % 2 == 0 else "2"
            succeed(fleet.call(first[index % nodes], {"cmd": "activate", "productId": f"/shop@{version}"}))
            answered = time.perf_counter()
            while not fleet.all_current(version):
                time.sleep(0.001)
            row.add((time.perf_counter() - answered) * 1000)
            part(f"switch at {nodes} nodes, round {index + 1}: {row.ours[-1]:.1f} ms")
            time.sleep(0.2)
    finally:
        fleet.close()
    row.emit()


def distribution_row(work):
    row = Row(f"fleet distribution: a {MEMBERS}-member package staged on {DISTRIBUTION_NODES} nodes",
              f"{DISTRIBUTION_NODES} local stages ÷ {os.cpu_count()} CPUs", "time", "s", limit=1.3,
              goal="≤ 1.3× (fetching adds at most 30 %)")
    package = os.path.join(work, "big-{}.zip")
    fleet = started_fleet(DISTRIBUTION_NODES)
    single = os.path.join(work, "single")
    os.makedirs(single)
    daemon = subprocess.Popen([fleet_harness.DAEMON, "--binding", f"unix://{single}/daemon.sock", "--data-dir", single],
                              stdout=subprocess.PIPE, text=True)
    try:
        assert daemon.stdout.readline().startswith("listening")
        counter = iter(range(1000))

        def fleet_stage():
            version = f"f{next(counter)}"
            path = make_package(package.format(version), version, members=MEMBERS, member_bytes=MEMBER_BYTES)
            names = sorted(fleet.nodes)
            start = time.perf_counter()
            succeed(fleet.stage(names[0], path))
            wait_until(lambda: all(s.get(f"/shop@{version}") == "staged"
                                   for s in fleet.nodes_status(names[-1]).values()), "every node staged", 600, 0.01)
            elapsed = time.perf_counter() - start
            succeed(fleet.call(names[0], {"cmd": "remove", "productId": "/shop"}))
            os.remove(path)
            return elapsed

        def local_stages():
            version = f"l{next(counter)}"
            path = make_package(package.format(version), version, members=MEMBERS, member_bytes=MEMBER_BYTES)
            start = time.perf_counter()
            succeed(call(f"{single}/daemon.sock", {"cmd": "stage", "packagePath": path,
                                                   "yarlParams": {"baseUrl": "/local"}, "userParams": {}}))
            one = time.perf_counter() - start
            succeed(call(f"{single}/daemon.sock", {"cmd": "remove", "productId": "/local"}))
            os.remove(path)
            return DISTRIBUTION_NODES * one / os.cpu_count()

        figures = interleaved({"fleet": fleet_stage, "local": local_stages}, DISTRIBUTION_ROUNDS, "fleet")
        for ours, theirs in zip(figures["fleet"], figures["local"]):
            row.add(ours, theirs)
    finally:
        daemon.terminate()
        daemon.wait()
        fleet.close()
    row.emit()


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except FileNotFoundError:
            pass
    return total / os.sysconf("SC_CLK_TCK")


def idle_row():
    row = Row(f"fleet idle cost: {IDLE_NODES} idle nodes and PostgreSQL over {IDLE_SECONDS} s", None, "absolute",
              "% of one CPU", limit=2, goal="≤ 2 % of one CPU")
    fleet = started_fleet(IDLE_NODES)
    window = IDLE_SECONDS / IDLE_ROUNDS
    try:
        time.sleep(5)  # past start-up
        for _ in range(IDLE_ROUNDS):
            pids = [p.pid for p in fleet.nodes.values()] + fleet.store_pids()
            before = cpu_seconds(pids)
            time.sleep(window)
            row.add(100 * (cpu_seconds(pids) - before) / window)
            part(f"idle: {row.ours[-1]:.2f} % of one CPU")
    finally:
        fleet.close()
    row.emit()


def main():
    with tempfile.TemporaryDirectory(prefix="yarl-bench-fleet-") as work:
        if "switch" in ROWS:
            for nodes in SWITCH_NODES:
                part(f"switch at {nodes} nodes")
                switch_row(work, nodes)
        if "distribution" in ROWS:
            part("distribution")
            distribution_row(work)
        if "idle" in ROWS:
            part("idle")
            idle_row()


if __name__ == "__main__":
    main()
