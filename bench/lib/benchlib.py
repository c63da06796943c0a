"""Shared parts of the benchmark drivers: interleaved rounds, per-round ratios, robust
statistics and verdicts, timed child processes, and servers started and stopped by pid.

A driver measures every variant of a comparison once per round, in an order that changes
from round to round, so that ours and theirs share the machine's ups and downs; a row keeps
every round's figure of both sides. Rows are printed as JSON lines; report.py turns them
into the table.
"""
import json
import math
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

QUICK = os.environ.get("BENCH_QUICK", "0") == "1"
# The CPU that per-call rows pin clients and servers to.
CPU = os.environ.get("BENCH_CPU", "0")
PIN = ["taskset", "-c", CPU]


def progress(part, text):
    print(f"[bench/{part}] {text}", file=sys.stderr, flush=True)


def percentile(values, q):
    """The q-quantile (0..1) of values, linearly interpolated between order statistics."""
    ordered = sorted(values)
    if not ordered:
        return math.nan
    position = (len(ordered) - 1) * q
    low = math.floor(position)
    high = math.ceil(position)
    return ordered[low] + (ordered[high] - ordered[low]) * (position - low)


def summary(values):
    return {"median": statistics.median(values), "p10": percentile(values, 0.1),
            "p90": percentile(values, 0.9)}


# Kinds of comparison, each with the per-round figure it is judged on:
#   time        ours / theirs, lower is better; goal: figure <= limit (or < limit when strict)
#   throughput  ours / theirs, higher is better; goal: figure >= limit
#   added       ours - theirs, lower is better; goal: figure <= limit (in the row's unit)
#   absolute    ours alone, lower is better; goal: figure <= limit
#   info        ours / theirs, no goal: shown for the record
KINDS = ("time", "throughput", "added", "absolute", "info")
# With fewer rounds p10 and p90 are little more than the extremes: no verdict then.
MIN_ROUNDS = 5


def per_round(kind, ours, theirs):
    if kind == "absolute":
        return list(ours)
    if kind == "added":
        return [o - t for o, t in zip(ours, theirs)]
    return [o / t for o, t in zip(ours, theirs)]


def verdict(kind, figures, limit, strict=False, amount=lambda value: f"{value:.3g}"):
    """met, missed or inconclusive: a goal is met (or missed) only when the whole p10..p90
    spread of the per-round figures lies on one side of the limit. amount formats by how
    much a difference or absolute figure misses."""
    if kind == "info" or limit is None:
        return "–"
    if not figures:
        return "no data"
    if len(figures) < MIN_ROUNDS:
        return "too few rounds"
    p10, p90 = percentile(figures, 0.1), percentile(figures, 0.9)
    if kind == "throughput":
        good, bad = p10 >= limit, p90 < limit
    elif strict:
        good, bad = p90 < limit, p10 >= limit
    else:
        good, bad = p90 <= limit, p10 > limit
    if good:
        return "met"
    if bad:
        median = statistics.median(figures)
        if kind in ("time", "throughput"):
            return f"missed by {abs(median / limit - 1) * 100:.0f} %"
        return f"missed by {amount(median - limit)}"
    return "inconclusive"


class Row:
    """One comparison: every round's figure of ours and of the peer, and the goal."""

    def __init__(self, what, peer, kind, unit, limit=None, strict=False, goal=None, note=""):
        assert kind in KINDS, kind
        self.what, self.peer, self.kind, self.unit = what, peer, kind, unit
        self.limit, self.strict, self.goal, self.note = limit, strict, goal, note
        self.ours, self.theirs = [], []

    def add(self, ours, theirs=None):
        self.ours.append(float(ours))
        if theirs is not None:
            self.theirs.append(float(theirs))

    def emit(self, out=None):
        record = dict(what=self.what, peer=self.peer, kind=self.kind, unit=self.unit,
                      limit=self.limit, strict=self.strict, goal=self.goal, note=self.note,
                      ours=self.ours, theirs=self.theirs)
        print(json.dumps(record, ensure_ascii=False), file=out or sys.stdout, flush=True)


def round_orders(variants, rounds):
    """The order of the variants in each round: forwards, then backwards, then rotated, so
    that no variant always runs first or right after the same neighbour."""
    names = list(variants)
    for index in range(rounds):
        shift = (index // 2) % len(names)
        order = names[shift:] + names[:shift]
        yield order if index % 2 == 0 else list(reversed(order))


def interleaved(variants, rounds, part=None):
    """Runs each callable of variants (name -> callable returning a number) once per round;
    returns name -> list of the rounds' figures, in round order."""
    figures = {name: [None] * rounds for name in variants}
    for index, order in enumerate(round_orders(variants, rounds)):
        for name in order:
            figures[name][index] = variants[name]()
        if part:
            progress(part, f"round {index + 1}/{rounds}: "
                     + ", ".join(f"{name} {figures[name][index]:.4g}" for name in variants))
    return figures


# No single command of a benchmark may take longer than this.
COMMAND_TIME_LIMIT = 900


def run_output(args, env=None, cwd=None):
    """Runs a command to its end and returns its standard output; fails loudly."""
    try:
        done = subprocess.run(args, env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True, timeout=COMMAND_TIME_LIMIT)
    except subprocess.TimeoutExpired as expired:
        raise RuntimeError(f"{' '.join(args)} took more than {COMMAND_TIME_LIMIT} s") from expired
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(args)} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def run_number(args, env=None):
    """Runs a command that prints one number and returns it."""
    return float(run_output(args, env=env).split()[0])


def timed_process(args, env=None):
    """Runs a whole process and returns (wall nanoseconds from spawn to reaped, peak RSS in
    bytes). The clock counts loading, running and ending the process."""
    with open(os.devnull, "wb") as null:
        start = time.perf_counter_ns()
        pid = os.posix_spawnp(args[0], args, os.environ if env is None else env,
                              file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 1)])
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter_ns() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{' '.join(args)} failed with status {status}")
    return elapsed, usage.ru_maxrss * 1024


class Server:
    """A server process started in the background, ready once a line matching ready shows
    in its output; stopped by its own pid (SIGTERM, then SIGKILL) when the block ends."""

    def __init__(self, args, ready, workdir, name, env=None):
        self.args, self.ready, self.name, self.env = args, re.compile(ready, re.I), name, env
        self.log = os.path.join(workdir, f"{name}.log")
        self.process = None

    def __enter__(self):
        log = open(self.log, "wb")
        self.process = subprocess.Popen(self.args, stdout=log, stderr=subprocess.STDOUT, env=self.env)
        log.close()
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            with open(self.log, errors="replace") as f:
                if self.ready.search(f.read()):
                    return self
            if self.process.poll() is not None:
                break
            time.sleep(0.02)
        self.stop()
        with open(self.log, errors="replace") as f:
            raise RuntimeError(f"{self.name} did not start: {f.read().strip()}")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def __exit__(self, *exc):
        self.stop()


# Rows that could not be measured in this process.
failures = []


def failed(part, row, error):
    """Marks a row as failed with the reason (its table line says "no data") and returns it."""
    reason = str(error).splitlines()[0][:200] if str(error) else type(error).__name__
    progress(part, f"{row.what}: failed: {reason}")
    row.note = f"failed: {reason}"
    failures.append(row.what)
    return row


def emit_groups(part, groups, *args):
    """Runs each function of groups (each returns rows) and prints its rows. A group that
    fails prints one row saying so, and the others still run; returns whether every row
    was measured."""
    all_ran = True
    for group in groups:
        try:
            rows = group(*args)
        except (RuntimeError, OSError, ValueError) as error:
            rows = [failed(part, Row(f"{part}: {group.__name__.replace('_', ' ')}", None, "info", ""), error)]
            all_ran = False
        for row in rows:
            row.emit()
    return all_ran and not failures


def pin_here():
    """Pins this process, and so every child it starts, to the benchmark's CPU."""
    os.sched_setaffinity(0, {int(CPU)})


def workdir(part):
    return tempfile.TemporaryDirectory(prefix=f"yarl-bench-{part}.")


def build_paths(build):
    """The project's programs a benchmark drives, from a build directory."""
    paths = {
        "module": os.path.join(build, "src/ext/phpext/yarl_deployment.so"),
        "daemon": os.path.join(build, "src/daemon/yarl-deployment-daemon"),
        "bench": os.path.join(build, "bench"),
    }
    for key in ("module", "daemon"):
        if not os.path.exists(paths[key]):
            raise SystemExit(f"missing {paths[key]}: build with -DYARL_BENCHMARKS=ON")
    return paths


def php_command(module=None, extensions=(), ini=None, pin=False):
    """php -n with only the named extensions (and the module when given) loaded."""
    args = (PIN if pin else []) + ["php", "-n"]
    for extension in extensions:
        args += ["-d", f"extension={extension}"]
    if module:
        args += ["-d", f"extension={module}"]
    for key, value in (ini or {}).items():
        args += ["-d", f"{key}={value}"]
    return args
