"""A fleet on one machine for tests and benchmarks: a throw-away PostgreSQL server
(scripts/throwaway-postgres.sh) and deployment daemons in fleet mode, each with its own data
and install folders and its own unix socket, all below one temporary folder. Everything is
stopped by its own pid, also when a test fails."""

import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import zipfile

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD_DIR = os.environ.get("YARL_BUILD_DIR", os.path.join(SOURCE_DIR, "build"))
DAEMON = os.path.join(BUILD_DIR, "src", "daemon", "yarl-deployment-daemon")
POSTGRES = os.path.join(SOURCE_DIR, "scripts", "throwaway-postgres.sh")


def wait_until(condition, what, seconds=20, step=0.01):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(step)
    raise AssertionError(f"Timed out waiting for {what}")


def call(socket_path, request, timeout=60):
    """One request to a daemon; answers the decoded answer."""
    payload = json.dumps(request).encode()
    with socket.socket(socket.AF_UNIX) as client:
        client.settimeout(timeout)
        client.connect(socket_path)
        client.sendall(str(len(payload)).encode() + b":" + payload)
        data = b""
        while True:
            chunk = client.recv(65536)
            if not chunk:
                break
            data += chunk
    length, _, body = data.partition(b":")
    assert int(length) == len(body), data[:200]
    return json.loads(body)


def make_package(path, version, name="Shop", members=1, member_bytes=0):
    """A package of that name and version; data/ holds index.html and `members` more files."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        out.writestr("package_descriptor.xml",
                     f"<package_descriptor><name>{name}</name><version><release>{version}</release></version>"
                     "</package_descriptor>")
        out.writestr("data/index.html", f"<p>{name} {version}</p>")
        for i in range(members - 1):
            out.writestr(f"data/files/{i // 100}/file{i}.bin", os.urandom(member_bytes))
    return path


class Fleet:
    def __init__(self, node_timeout=2, extra_args=()):
        self.dir = tempfile.mkdtemp(prefix="yarl-fleet-")
        os.chmod(self.dir, 0o755)
        self.pg_dir = os.path.join(self.dir, "postgres")
        os.mkdir(self.pg_dir)
        self.node_timeout = node_timeout
        self.extra_args = list(extra_args)
        self.nodes = {}
        self.conninfo = None

    # --- the store
    def start_store(self):
        self.conninfo = subprocess.run(["bash", POSTGRES, "start", self.pg_dir], check=True,
                                       capture_output=True, text=True).stdout.strip()

    def stop_store(self):
        subprocess.run(["bash", POSTGRES, "stop", self.pg_dir], check=True)

    def store_pids(self):
        """The server's processes (postmaster and its children), for measuring its CPU."""
        with open(os.path.join(self.pg_dir, "data", "postmaster.pid")) as f:
            master = int(f.readline())
        children = subprocess.run(["pgrep", "-P", str(master)], capture_output=True, text=True).stdout.split()
        return [master] + [int(pid) for pid in children]

    # --- the nodes
    def node_dir(self, name):
        return os.path.join(self.dir, name)

    def socket(self, name):
        return os.path.join(self.node_dir(name), "daemon.sock")

    def start_node(self, name, cpu=None):
        os.makedirs(self.node_dir(name), exist_ok=True)
        command = [DAEMON, "--binding", "unix://" + self.socket(name), "--data-dir", self.node_dir(name),
                   "--fleet", self.conninfo, "--node", name, "--node-timeout", str(self.node_timeout),
                   "--verbosity", "3"] + self.extra_args
        if cpu is not None:
            command = ["taskset", "-c", str(cpu)] + command
        with open(os.path.join(self.node_dir(name), "daemon.err"), "ab") as errors:
            process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=errors, text=True)
        line = process.stdout.readline()
        if not line.startswith("listening"):
            process.kill()
            with open(os.path.join(self.node_dir(name), "daemon.err")) as errors:
                raise AssertionError(f"node {name} did not start: {line} {errors.read()}")
        self.nodes[name] = process
        return process

    def kill_node(self, name, sig=signal.SIGKILL):
        process = self.nodes.pop(name)
        process.send_signal(sig)
        process.wait(30)
        process.stdout.close()

    def current(self, name, base_url="/shop"):
        link = os.path.join(self.node_dir(name), "apps", base_url.lstrip("/"), "current")
        return os.readlink(link) if os.path.islink(link) else None

    def all_current(self, version, base_url="/shop", names=None):
        return all(self.current(n, base_url) == version for n in (names or self.nodes))

    def call(self, name, request, timeout=60):
        return call(self.socket(name), request, timeout)

    def stage(self, name, package, base_url="/shop", user_params=None):
        return self.call(name, {"cmd": "stage", "packagePath": package, "yarlParams": {"baseUrl": base_url},
                                "userParams": user_params or {}})

    def nodes_status(self, name):
        answer = self.call(name, {"cmd": "getNodes"})
        assert answer["status"] == 1, answer
        return {node["name"]: {k: v["state"] for k, v in node["versions"].items()} for node in answer["data"]}

    def close(self):
        for name in list(self.nodes):
            try:
                self.kill_node(name, signal.SIGTERM)
            except Exception:
                pass
        try:
            self.stop_store()
        except Exception:
            pass
        shutil.rmtree(self.dir, ignore_errors=True)
