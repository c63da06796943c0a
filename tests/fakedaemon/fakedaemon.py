#!/usr/bin/env python3
"""A scriptable stand-in for the deployment daemon, for tests.

It listens on a unix-domain socket or on a TCP port of 127.0.0.1, takes one connection at
a time, records the request it receives on each connection, and answers from a script.

Usage:
  fakedaemon.py (--unix PATH | --tcp PORT) --record DIR
                [--answers JSON | --script FILE] [--watch-stdin] [--lifetime SECONDS]
                [--read-timeout MS]

  --unix PATH        listen on this socket path (an existing socket file is replaced)
  --tcp PORT         listen on 127.0.0.1:PORT; 0 picks a free port
  --record DIR       connection N (counted from 1) leaves its request in DIR/request-N,
                     exactly the bytes received, written before any answer byte is sent
  --answers JSON     the script, inline; --script FILE reads it from a file
  --watch-stdin      exit when standard input reaches end of file (the test's end)
  --lifetime S       exit after S seconds whatever happens (default 120)
  --read-timeout MS  how long to wait for more request bytes (default 2000)

Once it accepts connections it prints one line on standard output and flushes it:
  listening unix:/the/socket/path
  listening tcp:127.0.0.1:PORT
SIGTERM stops it; it removes its unix socket file on the way out.

The script is a JSON list of answers. Connection N gets answer N; the last answer serves
every later connection; no script at all reads each request and closes. An answer is a
list of steps run in order; the connection is closed after the last one. Unless the first
step is {"read": false}, the daemon first reads one request: until its frame ("length:"
and that many bytes) is complete, the client closes, or the read time-out passes.

  {"frame": "PAYLOAD"}                       length, ":" and PAYLOAD in one write
  {"frame": "PAYLOAD", "split": [3, 10], "pause": 300}
                                             the same bytes cut at these offsets, written
                                             one piece at a time with "pause" ms between
                                             them (default 300), so each arrives alone
  {"frame": "BASE64", "base64": true}        the payload's bytes given in base64, for
                                             payloads that are not UTF-8
  {"raw": "TEXT"}                            exactly these bytes: "100:{}" declares more
                                             than follows, "2:{}xx" less, "{}" has no
                                             colon, "abc:{}" a non-numeric length
  {"sleep": MS}                              pause
  {"hold": true}                             keep the connection open until the client
                                             closes it
  {"close": true}                            close now; later steps are skipped
  {"reset": true}                            close with a TCP reset (no lingering), as a
                                             crashed host's stack would; on a unix socket
                                             the same as "close"

Texts are sent as UTF-8. Examples: [[{"frame": "{\"status\":true}"}]] answers every
request with a success envelope; [[{"hold": true}]] never answers; [[]] reads the
request and closes without a word.
"""

import argparse
import base64
import json
import os
import selectors
import signal
import socket
import struct
import sys
import time

STEP_KINDS = ("read", "frame", "raw", "sleep", "hold", "close", "reset")


def fail(message):
    print("fakedaemon: " + message, file=sys.stderr)
    sys.exit(2)


def parse_arguments():
    parser = argparse.ArgumentParser(description="Scriptable fake deployment daemon.")
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--unix", metavar="PATH")
    where.add_argument("--tcp", metavar="PORT", type=int)
    parser.add_argument("--record", metavar="DIR", required=True)
    script = parser.add_mutually_exclusive_group()
    script.add_argument("--answers", metavar="JSON")
    script.add_argument("--script", metavar="FILE")
    parser.add_argument("--watch-stdin", action="store_true")
    parser.add_argument("--lifetime", type=float, default=120.0)
    parser.add_argument("--read-timeout", type=int, default=2000)
    return parser.parse_args()


def load_answers(args):
    text = args.answers
    if args.script:
        with open(args.script, encoding="utf-8") as f:
            text = f.read()
    answers = json.loads(text) if text else [[]]
    if not isinstance(answers, list) or not answers:
        fail("the script must be a non-empty JSON list of answers")
    for answer in answers:
        if not isinstance(answer, list):
            fail("every answer must be a list of steps: %r" % (answer,))
        for step in answer:
            if not isinstance(step, dict) or not any(k in step for k in STEP_KINDS):
                fail("unknown step %r" % (step,))
    return answers


def listen(args):
    if args.unix is not None:
        if os.path.exists(args.unix):
            os.unlink(args.unix)
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.bind(args.unix)
        address = "unix:" + args.unix
    else:
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        server.bind(("127.0.0.1", args.tcp))
        address = "tcp:127.0.0.1:%d" % server.getsockname()[1]
    server.listen(16)
    return server, address


def frame_complete(data):
    head, colon, payload = data.partition(b":")
    if not colon:
        return False
    try:
        return len(payload) >= int(head)
    except ValueError:
        return False


def read_request(conn, timeout_ms):
    data = b""
    conn.settimeout(timeout_ms / 1000.0)
    try:
        while not frame_complete(data):
            chunk = conn.recv(65536)
            if not chunk:
                break
            data += chunk
    except OSError:  # time-out or reset: keep what arrived
        pass
    conn.settimeout(None)
    return data


def record(directory, number, data):
    final = os.path.join(directory, "request-%d" % number)
    partial = final + ".part"
    with open(partial, "wb") as f:
        f.write(data)
    os.rename(partial, final)  # readers never see half a request


def frame_bytes(payload, encoded=False):
    body = base64.b64decode(payload) if encoded else payload.encode("utf-8")
    return str(len(body)).encode("ascii") + b":" + body


def write_pieces(conn, data, offsets, pause_ms):
    cuts = [0] + sorted(o for o in offsets if 0 < o < len(data)) + [len(data)]
    for i in range(len(cuts) - 1):
        if i > 0:
            time.sleep(pause_ms / 1000.0)
        conn.sendall(data[cuts[i]:cuts[i + 1]])


def hold(conn, deadline):
    conn.settimeout(0.2)
    while time.monotonic() < deadline:
        try:
            if not conn.recv(65536):
                return
        except socket.timeout:
            continue
        except OSError:
            return


def run_steps(conn, steps, deadline):
    for step in steps:
        if "close" in step:
            return
        if "reset" in step:
            if conn.family != socket.AF_UNIX:
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            conn.close()
            return
        if "frame" in step:
            write_pieces(conn, frame_bytes(step["frame"], step.get("base64", False)), step.get("split", []), step.get("pause", 300))
        elif "raw" in step:
            conn.sendall(step["raw"].encode("utf-8"))
        elif "sleep" in step:
            time.sleep(step["sleep"] / 1000.0)
        elif "hold" in step:
            hold(conn, deadline)


def serve_connection(conn, number, answer, args, deadline):
    steps = answer
    if steps and steps[0].get("read", True) is False:
        steps = steps[1:]
    else:
        record(args.record, number, read_request(conn, args.read_timeout))
    try:
        run_steps(conn, steps, deadline)
    except OSError:
        pass  # the client went away; the next connection gets its own answer
    finally:
        try:
            conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        conn.close()


def serve(server, answers, args):
    deadline = time.monotonic() + args.lifetime
    events = selectors.DefaultSelector()
    events.register(server, selectors.EVENT_READ, "accept")
    if args.watch_stdin:
        events.register(sys.stdin, selectors.EVENT_READ, "stdin")
    number = 0
    while time.monotonic() < deadline:
        for key, _ in events.select(timeout=max(0.0, deadline - time.monotonic())):
            if key.data == "stdin":
                if not os.read(sys.stdin.fileno(), 4096):
                    return
                continue
            conn, _ = server.accept()
            number += 1
            serve_connection(conn, number, answers[min(number, len(answers)) - 1], args, deadline)


def main():
    args = parse_arguments()
    answers = load_answers(args)
    os.makedirs(args.record, exist_ok=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)
    server, address = listen(args)
    try:
        print("listening " + address, flush=True)
        serve(server, answers, args)
    finally:
        server.close()
        if args.unix is not None and os.path.exists(args.unix):
            os.unlink(args.unix)


if __name__ == "__main__":
    main()
