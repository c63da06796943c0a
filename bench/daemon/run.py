#!/usr/bin/env python3
"""The reference daemon under load and with a growing registry.

  BENCH_BUILD_DIR=<built build dir> python3 bench/daemon/run.py > rows.jsonl

  1. getStatus throughput with 1, 8, 64 and 256 concurrent C clients (threads of
     bench-load-client), unpinned, each against the 8-client figure of the same round, and
     the exchanges that failed (a refused connection or a "busy" answer);
  2. getProducts through the daemon with 10, 100 and 1,000 products, pinned: the module's
     call, the daemon's side alone (a minimal C client's exchange) and the client's side
     alone (the module against a fixed-answer server holding the daemon's very answer),
     each against pure-PHP json_decode to arrays of that answer; the module's call right
     after a change (an activation, untimed, before each call, so that the daemon's kept
     answer cannot serve it) against the same; and how the daemon's cost per product grows
     from 100 to 1,000 products;
  3. getProducts while a large stage runs against getProducts idle, unpinned.
The registry is filled through the module (registry.php). BENCH_QUICK=1 makes a smoke pass
with small sizes; BENCH_DAEMON_ARGS adds daemon options (say, its client limit), and
BENCH_CLIENT_LIMIT names that limit (128 by default) for the failed-exchange goal;
BENCH_DAEMON_PRODUCTS the registry sizes; BENCH_STAGE_MEMBERS the staged package's size.
"""
import os
import shlex
import socket
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "fleet"))
from benchlib import (PIN, QUICK, Row, Server, build_paths, emit_groups, interleaved, php_command,  # noqa: E402
                      progress, run_number, run_output, workdir)
from fleet_harness import make_package  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BENCH = os.path.dirname(HERE)
ROUNDS = 3 if QUICK else 11
CLIENTS = (1, 8, 64, 256)
WINDOW = 0.3 if QUICK else 2.0
# Registered products for the getProducts rows, growing; BENCH_DAEMON_PRODUCTS="10 100 1000
# 10000" adds the largest (filling the registry takes about 40 ms a product).
PRODUCT_SIZES = tuple(int(n) for n in os.environ.get(
    "BENCH_DAEMON_PRODUCTS", "10 100" if QUICK else "10 100 1000").split())
# Below the daemon's member quota; a stage of seconds (the row states how long). The quick
# pass's stage must still outlast the start of a PHP client.
STAGE_MEMBERS = int(os.environ.get("BENCH_STAGE_MEMBERS", 20000 if QUICK else 90000))
# Products staged per PHP process while the registry is filled.
POPULATE_CHUNK = 100
CLIENT_LIMIT = int(os.environ.get("BENCH_CLIENT_LIMIT", 128))
STATUS_REQUEST = '{"cmd":"getStatus"}'
# The product whose versions are activated in turn, each activation a change that voids the
# daemon's kept getProducts answer; two versions more of the first product populated.
CHANGED_PRODUCT = "/app-00001"
CHANGED_VERSIONS = ("2", "3")
PRODUCTS_REQUEST = '{"cmd":"getProducts"}'


def part(text):
    progress("daemon", text)


def exchange(path, payload):
    """One framed exchange, as the daemon speaks: decimal length, ':', payload."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.connect(path)
        s.sendall(f"{len(payload)}:{payload}".encode())
        received = b""
        while True:
            chunk = s.recv(1 << 20)
            if not chunk:
                break
            received += chunk
    length, _, body = received.partition(b":")
    if int(length) != len(body):
        raise RuntimeError(f"the answer from {path} ended early")
    return body.decode()


class Daemon:
    def __init__(self, paths, work):
        self.paths, self.work = paths, work
        self.socket = os.path.join(work, "daemon.sock")
        self.programs = os.path.join(paths["bench"], "sockets")
        for name in ("data", "tmp", "log"):
            os.makedirs(os.path.join(work, name), exist_ok=True)
        args = [paths["daemon"], "--binding", f"unix://{self.socket}",
                "--data-dir", os.path.join(work, "data"), "--temp-dir", os.path.join(work, "tmp")]
        self.server = Server(args + shlex.split(os.environ.get("BENCH_DAEMON_ARGS", "")),
                             r"^listening ", work, "daemon")
        self.env = dict(os.environ, TMPDIR=os.path.join(work, "tmp"))

    def pin(self, pinned):
        """Moves every thread of the daemon onto the benchmark's CPU, or back onto all."""
        cpus = PIN[-1] if pinned else f"0-{os.cpu_count() - 1}"
        run_output(["taskset", "-a", "-p", "-c", cpus, str(self.server.process.pid)])

    def php(self, script, *args, pin=False):
        ini = {"yarl.log_dir": os.path.join(self.work, "log"),
               "yarl.temp_dir": os.path.join(self.work, "tmp")}
        return php_command(self.paths["module"], ["sockets"], ini, pin) + [script, *map(str, args)]

    def registry(self, *args):
        run_output(self.php(os.path.join(HERE, "registry.php"), args[0], self.socket, *args[1:]), env=self.env)

    def client(self, mode, variant, target, amount, products, *more, pin=True):
        args = self.php(os.path.join(BENCH, "sockets", "client.php"), mode, variant, target, amount,
                        products, *more, pin=pin)
        return lambda: run_number(args, env=self.env)

    def program(self, name):
        return os.path.join(self.programs, name)


def clients_text(n):
    return "1 C client" if n == 1 else f"{n} concurrent C clients"


def load(daemon, clients):
    out = run_output([daemon.program("bench-load-client"), daemon.socket, STATUS_REQUEST,
                      str(clients), str(WINDOW)]).split()
    return float(out[0]), float(out[1])


def throughput_rows(daemon, packages):
    daemon.pin(False)
    failures = {n: [] for n in CLIENTS}

    def variant(n):
        def run():
            rate, failed = load(daemon, n)
            failures[n].append(failed)
            return rate
        return run

    figures = interleaved({n: variant(n) for n in CLIENTS}, ROUNDS, "daemon: getStatus throughput")
    rows = []
    for n in CLIENTS:
        if n == 8:
            row = Row("getStatus throughput, 8 concurrent C clients, reference daemon, unpinned",
                      None, "absolute", "calls/s")
            for rate in figures[8]:
                row.add(rate)
        else:
            row = Row(f"getStatus throughput, {clients_text(n)}, reference daemon, unpinned",
                      "8 concurrent C clients, same round", "throughput", "calls/s", 0.8)
            for rate, base in zip(figures[n], figures[8]):
                row.add(rate, base)
        rows.append(row)
    for n in CLIENTS:
        within = n <= CLIENT_LIMIT
        row = Row(f"failed getStatus exchanges in {WINDOW:g} s, {clients_text(n)}",
                  None, "absolute", "failed", 0 if within else None,
                  note="" if within else f"more clients than the daemon's limit of {CLIENT_LIMIT}")
        for failed in failures[n]:
            row.add(failed)
        rows.append(row)
    return rows


def products_rows(daemon, products, answer_server_dir):
    """Rows of getProducts with this many products registered; returns them and the
    daemon side's figures (for the growth row)."""
    daemon.pin(True)
    answer = exchange(daemon.socket, PRODUCTS_REQUEST)
    answer_file = os.path.join(answer_server_dir, f"products-{products}.json")
    with open(answer_file, "w", encoding="utf-8") as f:
        f.write(answer)
    fixed = os.path.join(answer_server_dir, f"products-{products}.sock")
    calls = max(3 if QUICK else 7, min(500, (2000 if QUICK else 20000) // products))
    with Server(PIN + [daemon.program("bench-fixed-answer-server"), fixed, answer_file],
                r"^listening ", answer_server_dir, f"fixed-{products}"):
        figures = interleaved({
            "module": daemon.client("latency", "module-products", daemon.socket, calls, products),
            "module-changed": daemon.client("changed", "module-products", daemon.socket, calls, products,
                                            ",".join(f"{CHANGED_PRODUCT}@{v}" for v in CHANGED_VERSIONS)),
            "daemon-side": lambda: run_number(PIN + [daemon.program("bench-floor-client"), daemon.socket,
                                                     PRODUCTS_REQUEST, str(calls)]),
            "client-side": daemon.client("latency", "module-products", fixed, calls, products),
            "streams": daemon.client("latency", "streams-products", fixed, calls, products),
            "sockets": daemon.client("latency", "sockets-products", fixed, calls, products),
        }, ROUNDS, f"daemon: getProducts of {products}")
    php = [min(a, b) for a, b in zip(figures["streams"], figures["sockets"])]
    peer = "pure-PHP json_decode to arrays of the same answer (faster of streams and ext/sockets)"
    size = f"{products} products ({len(answer) // 1024} KiB answer)"
    rows = [
        Row(f"getProducts per call through the reference daemon, {size}, pinned", peer,
            "time" if products == 1000 else "info", "ns", 2.0 if products == 1000 else None),
        Row(f"getProducts, the daemon's side (a minimal C client's exchange), {size}, pinned", peer,
            "info", "ns"),
        Row(f"getProducts, the module's side (the daemon's answer from a fixed-answer server), {size}, pinned",
            peer, "info", "ns"),
    ]
    rows.insert(1, Row(f"getProducts per call through the reference daemon right after a change (an activation), "
                       f"{size}, pinned", peer, "time", "ns", 1.0,
                       note="the first call after each change: the daemon writes its answer from the registry"))
    for key, row in zip(("module", "module-changed", "daemon-side", "client-side"), rows):
        for ours, theirs in zip(figures[key], php):
            row.add(ours, theirs)
    return rows, figures["daemon-side"]


def growth_row(daemon_side):
    small, large = PRODUCT_SIZES[-2], PRODUCT_SIZES[-1]
    row = Row(f"getProducts, the daemon's cost per product at {large} products",
              f"the same at {small} products", "time", "ns", 1.2,
              note="rounds paired by number; linear growth keeps this at or below 1")
    for a, b in zip(daemon_side[large], daemon_side[small]):
        row.add(a / large, b / small)
    return row


def stage_rows(daemon, package, products):
    """getProducts while a stage of a large package runs, against getProducts idle. Only
    calls that start while the stage runs count; the stage is removed after each round."""
    daemon.pin(False)
    window = 0.3 if QUICK else 3.0
    # While the stage runs, its product may already show.
    expected = f"{products}+"
    client = os.path.join(BENCH, "sockets", "client.php")
    idle = daemon.client("window", "module-products", daemon.socket, window, expected, pin=False)
    staging = os.path.join(daemon.work, "staging")
    durations = []

    def during():
        base_url = f"/staging-bench-{len(durations) + 1}"
        open(staging, "w").close()
        started = time.monotonic()
        stage = subprocess.Popen(daemon.php(os.path.join(HERE, "registry.php"), "stage", daemon.socket,
                                            package, base_url), env=daemon.env)
        watcher = threading.Thread(target=lambda: (stage.wait(), os.unlink(staging)))
        watcher.start()
        try:
            time.sleep(0.1)
            figure = run_number(daemon.php(client, "window", "module-products", daemon.socket, window,
                                           expected, staging), env=daemon.env)
        finally:
            watcher.join()
        durations.append(time.monotonic() - started)
        if stage.returncode != 0:
            raise RuntimeError("the stage failed")
        daemon.registry("remove", base_url)
        return figure

    figures = interleaved({"idle": idle, "during": during}, ROUNDS, "daemon: getProducts during a stage")
    row = Row(f"getProducts per call while a stage of {STAGE_MEMBERS} members runs "
              f"(the stage takes {statistics.median(durations):.1f} s), {products} products, unpinned",
              "getProducts idle, same round", "time", "ns", 2.0)
    for during_figure, idle_figure in zip(figures["during"], figures["idle"]):
        row.add(during_figure, idle_figure)
    return [row]


def add_changed_versions(daemon, work):
    """Versions of the first product to activate in turn; they add no product."""
    for version in CHANGED_VERSIONS:
        package = make_package(os.path.join(work, f"changed-{version}.zip"), version, name="Benchmark Shop")
        daemon.registry("stage", package, CHANGED_PRODUCT)


def registry_rows(daemon, packages):
    """The getProducts rows, as the registry grows from nothing to the largest size."""
    rows = []
    registered = 0
    daemon_side = {}
    for products in PRODUCT_SIZES:
        part(f"staging products {registered + 1} to {products}")
        for first in range(registered + 1, products + 1, POPULATE_CHUNK):
            daemon.registry("populate", packages["small"], first, min(first + POPULATE_CHUNK - 1, products))
        if registered == 0:
            add_changed_versions(daemon, daemon.work)
        registered = products
        size_rows, daemon_side[products] = products_rows(daemon, products, daemon.work)
        rows += size_rows
        # The stage row runs on a registry of moderate size: the second size.
        if products == PRODUCT_SIZES[min(1, len(PRODUCT_SIZES) - 1)]:
            rows += stage_rows(daemon, packages["large"], products)
    return rows + ([growth_row(daemon_side)] if len(PRODUCT_SIZES) > 1 else [])


def main():
    paths = build_paths(os.environ["BENCH_BUILD_DIR"])
    with workdir("daemon") as work:
        make = os.path.join(BENCH, "package", "make_package.py")
        packages = {"small": os.path.join(work, "small.zip"), "large": os.path.join(work, "large.zip")}
        run_output(["python3", make, packages["small"], "5", "1024"])
        part(f"making a package of {STAGE_MEMBERS} members for the stage row")
        run_output(["python3", make, packages["large"], str(STAGE_MEMBERS), "1024"])
        daemon = Daemon(paths, work)
        with daemon.server:
            ok = emit_groups("daemon", (throughput_rows, registry_rows), daemon, packages)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
