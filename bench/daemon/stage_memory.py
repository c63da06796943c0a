#!/usr/bin/env python3
"""Resident memory of the daemon across stages of packages with 14 MB descriptors.

  python3 bench/daemon/stage_memory.py DAEMON [params|comment] [STAGES]

"params": 10,000 parameters with 1.4 KB descriptions each; "comment": one 14 MB comment.
Starts the daemon in a temporary directory, stages the package STAGES times (default 6)
under fresh base URLs, and prints VmRSS after each stage and a second after the last.
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import zipfile


def descriptor(kind):
    if kind == "params":
        params = "".join('<parameter id="p%d" display="P%d" type="string"><description>%s</description></parameter>'
                         % (i, i, "d" * 1400) for i in range(10000))
        return ("<package_descriptor><name>Shop</name><version><release>1.0</release></version>"
                "<parameters>%s</parameters></package_descriptor>" % params)
    return ("<package_descriptor><name>Shop</name><version><release>1.0</release></version>"
            "<!-- %s --></package_descriptor>" % ("c" * 14_000_000))


def call(path, request):
    data = json.dumps(request).encode()
    with socket.socket(socket.AF_UNIX) as s:
        s.connect(path)
        s.sendall(str(len(data)).encode() + b":" + data)
        answer = b""
        while chunk := s.recv(65536):
            answer += chunk
    return answer


def main():
    daemon, kind = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "params"
    stages = int(sys.argv[3]) if len(sys.argv) > 3 else 6
    work = tempfile.mkdtemp(prefix="yarl-stage-memory-")
    process = None
    try:
        package = os.path.join(work, "p.zip")
        with zipfile.ZipFile(package, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("package_descriptor.xml", descriptor(kind))
            z.writestr("data/index.html", "x")
        sock = os.path.join(work, "s.sock")
        process = subprocess.Popen([daemon, "--data-dir", work + "/d", "--temp-dir", work, "--binding", "unix://" + sock],
                                   stdout=subprocess.PIPE)
        process.stdout.readline()

        def rss():
            with open("/proc/%d/status" % process.pid) as status:
                return next(int(line.split()[1]) // 1024 for line in status if line.startswith("VmRSS"))
        print("started: %d MB" % rss())
        user = {"p%d" % i: "v" for i in range(10000)} if kind == "params" else {}
        for i in range(stages):
            answer = call(sock, {"cmd": "stage", "packagePath": package, "yarlParams": {"baseUrl": "/s%d" % i},
                                 "userParams": user})
            print("stage %d (%s): %d MB" % (i + 1, "ok" if b'"status":1' in answer[:40] else "failed", rss()))
        time.sleep(1)
        print("a second later: %d MB" % rss())
    finally:
        if process:
            process.terminate()
            process.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
