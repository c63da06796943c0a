"""Starts what the console needs for one test: the deployment daemon on a socket in a
temporary folder, PHP's built-in web server with the module on a free loopback port, and a
headless Chromium. Everything is stopped by its own pid, also when a test fails."""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import zipfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM_FLAGS = [
    "--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--window-size=1200,900",
]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_until(condition, what, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise RuntimeError(f"Timed out waiting for {what}")


def zip_tree(tree, archive):
    with zipfile.ZipFile(archive, "w") as out:
        for folder, _, files in os.walk(tree):
            for name in files:
                path = os.path.join(folder, name)
                out.write(path, os.path.relpath(path, tree))


def example_package(source, work, version):
    """The example package as a zip of the given version."""
    tree = os.path.join(work, f"shop-{version}")
    shutil.copytree(source, tree)
    for folder, _, files in os.walk(tree):
        for name in files:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                data = f.read()
            with open(path, "wb") as f:
                f.write(data.replace(b"@VERSION@", version.encode()))
    archive = os.path.join(work, f"shop-{version}.zip")
    zip_tree(tree, archive)
    return archive


class Console:
    """The daemon, the web server and the browser of one test."""

    def __init__(self, paths):
        self.paths = paths
        self.work = tempfile.mkdtemp(prefix="yarl-console-test-")
        self.daemon = self.server = self.browser = None
        self.ini = os.path.join(self.work, "yarl.ini")
        with open(self.ini, "w") as ini:
            ini.write(f'[PHP]\nyarl.temp_dir = "{self.work}"\nyarl.log_dir = "{self.work}"\n'
                      'yarl_deployment.default_binding = "unix://yarl_deployment.sock"\n')
        self.uploads = os.path.join(self.work, "uploads")
        os.mkdir(self.uploads)
        os.mkdir(os.path.join(self.work, "tmp"))

    def start(self, javascript=True):
        try:
            self.start_daemon()
            self.start_server()
            self.start_browser(javascript)
        except BaseException:
            self.stop()
            raise

    def start_daemon(self):
        out = os.path.join(self.work, "daemon.out")
        # The example package has scripts: they run as nobody under root, in applications
        # that they can reach (the data directory is the daemon's alone).
        os.chmod(self.work, 0o711)
        scripts = ["--install-dir", os.path.join(self.work, "apps")]
        if os.geteuid() == 0:
            scripts += ["--script-user", "nobody"]
        with open(out, "w") as output:
            self.daemon = subprocess.Popen(
                [self.paths.daemon, "--config", self.ini, "--data-dir", os.path.join(self.work, "daemon")] + scripts,
                stdout=output, stderr=subprocess.STDOUT)

        def listening():
            if self.daemon.poll() is not None:
                raise RuntimeError("The daemon exited: " + read(out))
            return read(out).startswith("listening ")
        wait_until(listening, "the daemon")

    def stop_daemon(self):
        stop_process(self.daemon)

    def start_server(self):
        self.port = free_port()
        env = dict(os.environ, PHP_INI_SCAN_DIR="", TMPDIR=os.path.join(self.work, "tmp"),
                   YARL_CONSOLE_WORK_DIR=self.uploads)
        with open(os.path.join(self.work, "server.log"), "w") as log:
            self.server = subprocess.Popen(
                ["php", "-c", self.ini, "-d", f"extension={self.paths.module}", "-d", "upload_max_filesize=4M",
                 "-S", f"127.0.0.1:{self.port}", "-t", self.paths.console],
                stdout=log, stderr=subprocess.STDOUT, env=env)

        def answering():
            if self.server.poll() is not None:
                raise RuntimeError("The web server exited: " + self.server_log())
            with socket.socket() as probe:
                return probe.connect_ex(("127.0.0.1", self.port)) == 0
        wait_until(answering, "the web server")
        self.url = f"http://127.0.0.1:{self.port}/"

    def start_browser(self, javascript):
        options = webdriver.ChromeOptions()
        options.binary_location = self.paths.chromium
        for flag in CHROMIUM_FLAGS:
            options.add_argument(flag)
        if not javascript:
            options.add_experimental_option("prefs", {"profile.managed_default_content_settings.javascript": 2})
        options.add_argument("--user-data-dir=" + os.path.join(self.work, "chromium-profile"))
        service = Service(self.paths.chromedriver, log_output=os.path.join(self.work, "chromedriver.log"))
        self.browser = webdriver.Chrome(options=options, service=service)
        self.browser.set_page_load_timeout(30)

    def server_log(self):
        return read(os.path.join(self.work, "server.log"))

    def stop(self):
        if self.browser is not None:
            try:
                self.browser.quit()
            except Exception:
                pass
        stop_process(self.server)
        stop_process(self.daemon)
        shutil.rmtree(self.work, ignore_errors=True)


def read(path):
    with open(path) as f:
        return f.read()


def stop_process(process):
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
