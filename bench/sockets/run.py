#!/usr/bin/env python3
"""Per-call costs of the module's calls, each against what a PHP user would otherwise write.

  BENCH_BUILD_DIR=<built build dir> python3 bench/sockets/run.py > rows.jsonl

Every row here is per call and pinned: servers and clients run on one CPU (taskset), so
the figures show the software's own cost instead of where the scheduler put a wake-up.
  1. getStatus() against a fixed-answer server: the module against a minimal C++ client
     (the floor) and against the pure-PHP client in both forms a user would write
     (streams and ext/sockets; per round the faster of the two is the bar);
  2. getStatus() against the reference daemon against phpredis connect+ping+close against
     redis-server, both on unix sockets;
  3. getProducts() of 10, 100, 1,000 and 10,000 products (3 versions each) against a
     fixed-answer server, against the pure-PHP client decoding the same answer into arrays
     with json_decode (the faster form again).
Each round runs every variant once, in an order that changes from round to round; each
variant's figure in a round is the median of its calls. BENCH_QUICK=1 makes a smoke pass.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from benchlib import (PIN, QUICK, Row, Server, build_paths, emit_groups, interleaved,  # noqa: E402
                      php_command, run_number, run_output, workdir)

HERE = os.path.dirname(os.path.abspath(__file__))
ROUNDS = 3 if QUICK else 11
STATUS_CALLS = 200 if QUICK else 3000
PRODUCT_SIZES = (10, 100, 1000, 10000)
VERSIONS = 3
STATUS_REQUEST = '{"cmd":"getStatus"}'


def product_calls(products):
    """Enough calls per round for a steady median, fewer for the big answers."""
    budget = 3000 if QUICK else 30000
    return max(3 if QUICK else 7, min(1000, budget // products))


class Bench:
    def __init__(self, paths, work):
        self.paths, self.work = paths, work
        self.programs = os.path.join(paths["bench"], "sockets")
        os.makedirs(os.path.join(work, "log"), exist_ok=True)
        os.makedirs(os.path.join(work, "tmp"), exist_ok=True)

    def program(self, name):
        return os.path.join(self.programs, name)

    def fixed_server(self, name, answer):
        path = os.path.join(self.work, f"{name}.sock")
        answer_file = os.path.join(self.work, f"{name}.json")
        with open(answer_file, "w", encoding="utf-8") as f:
            f.write(answer)
        server = Server(PIN + [self.program("bench-fixed-answer-server"), path, answer_file],
                        r"^listening ", self.work, name)
        return server, path

    def php_client(self, mode, variant, target, amount, products=0):
        extensions = ["sockets"]
        if variant.startswith("redis"):
            extensions += ["igbinary", "redis"]
        ini = {"yarl.log_dir": os.path.join(self.work, "log"),
               "yarl.temp_dir": os.path.join(self.work, "tmp")}
        args = php_command(self.paths["module"], extensions, ini, pin=True)
        args += [os.path.join(HERE, "client.php"), mode, variant, target, str(amount), str(products)]
        return lambda: run_number(args, env=dict(os.environ, TMPDIR=os.path.join(self.work, "tmp")))

    def floor(self, target, request, calls):
        return lambda: run_number(PIN + [self.program("bench-floor-client"), target, request, str(calls)])


def faster_php(figures, kind):
    """Per round, the faster of the two pure-PHP forms, and how often each form won."""
    streams, sockets = figures[f"streams-{kind}"], figures[f"sockets-{kind}"]
    wins = sum(1 for a, b in zip(sockets, streams) if a < b)
    note = f"ext/sockets faster in {wins} of {len(streams)} rounds"
    return [min(a, b) for a, b in zip(streams, sockets)], note


def status_rows(bench):
    server, path = bench.fixed_server("status", '{"status":1}')
    with server:
        figures = interleaved({
            "floor": bench.floor(path, STATUS_REQUEST, STATUS_CALLS),
            "module": bench.php_client("latency", "module-status", path, STATUS_CALLS),
            "streams-status": bench.php_client("latency", "streams-status", path, STATUS_CALLS),
            "sockets-status": bench.php_client("latency", "sockets-status", path, STATUS_CALLS),
        }, ROUNDS, "sockets: getStatus")
    what = "getStatus per call, fixed-answer server, pinned"
    floor = Row(what, "C++ floor client", "time", "ns", 1.25)
    bar, note = faster_php(figures, "status")
    php = Row(what, "pure-PHP client, faster of streams and ext/sockets", "time", "ns", 1.0,
              strict=True, note=note)
    for index, module in enumerate(figures["module"]):
        floor.add(module, figures["floor"][index])
        php.add(module, bar[index])
    return [floor, php]


def redis_row(bench):
    daemon_socket = os.path.join(bench.work, "daemon.sock")
    redis_socket = os.path.join(bench.work, "redis.sock")
    os.makedirs(os.path.join(bench.work, "daemon"), exist_ok=True)
    os.makedirs(os.path.join(bench.work, "redis"), exist_ok=True)
    conf = os.path.join(bench.work, "redis.conf")
    with open(conf, "w") as f:
        f.write(f"port 0\nunixsocket {redis_socket}\nunixsocketperm 700\n"
                f"dir {bench.work}/redis\nlogfile \"\"\nsave \"\"\nappendonly no\n"
                "daemonize no\ndatabases 1\n")
    daemon = Server(PIN + [bench.paths["daemon"], "--binding", f"unix://{daemon_socket}",
                           "--data-dir", os.path.join(bench.work, "daemon"),
                           "--temp-dir", os.path.join(bench.work, "tmp")],
                    r"^listening ", bench.work, "daemon")
    redis = Server(PIN + ["redis-server", conf], "ready to accept connections", bench.work, "redis")
    with daemon, redis:
        figures = interleaved({
            "module": bench.php_client("latency", "module-status", daemon_socket, STATUS_CALLS),
            "redis": bench.php_client("latency", "redis-ping", redis_socket, STATUS_CALLS),
        }, ROUNDS, "sockets: daemon and redis")
    row = Row("getStatus per call, reference daemon, pinned",
              "phpredis connect+ping+close, redis-server", "time", "ns", 1.0, strict=True)
    for module, redis_figure in zip(figures["module"], figures["redis"]):
        row.add(module, redis_figure)
    return [row]


def products_rows(bench):
    rows = []
    for products in PRODUCT_SIZES:
        answer = run_output([bench.program("bench-products-answer"), str(products), str(VERSIONS)])
        calls = product_calls(products)
        server, path = bench.fixed_server(f"products-{products}", answer)
        with server:
            figures = interleaved({
                "module": bench.php_client("latency", "module-products", path, calls, products),
                "streams-products": bench.php_client("latency", "streams-products", path, calls, products),
                "sockets-products": bench.php_client("latency", "sockets-products", path, calls, products),
            }, ROUNDS, f"sockets: getProducts of {products}")
        bar, note = faster_php(figures, "products")
        row = Row(f"getProducts per call, {products} products × {VERSIONS} versions "
                  f"({len(answer) // 1024} KiB answer), fixed-answer server, pinned",
                  "pure-PHP client, json_decode to arrays (faster of streams and ext/sockets)",
                  "time", "ns", 1.0, note=note)
        for module, php in zip(figures["module"], bar):
            row.add(module, php)
        rows.append(row)
    return rows


def main():
    paths = build_paths(os.environ["BENCH_BUILD_DIR"])
    with workdir("sockets") as work:
        ok = emit_groups("sockets", (status_rows, redis_row, products_rows), Bench(paths, work))
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
