"""The fleet through real daemons: a throw-away PostgreSQL server and several
yarl-deployment-daemon processes in fleet mode, driven over their sockets, killed with
SIGKILL at awkward moments, and with the store itself stopped in the middle of a deployment."""

import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fleet_harness import BUILD_DIR, DAEMON, Fleet, make_package, wait_until  # noqa: E402


class FleetDaemonsTest(unittest.TestCase):
    def setUp(self):
        self.fleet = Fleet()
        self.addCleanup(self.fleet.close)
        self.fleet.start_store()
        self.packages = tempfile.mkdtemp(prefix="yarl-packages-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.packages])

    def package(self, version, **kwargs):
        return make_package(os.path.join(self.packages, f"shop-{version}.zip"), version, **kwargs)

    def succeed(self, node, request):
        answer = self.fleet.call(node, request)
        self.assertEqual(1, answer["status"], answer)
        return answer

    def test_a_deployment_through_one_node_switches_every_node_and_keeps_secrets_out_of_logs(self):
        for name in ("web1", "web2", "web3"):
            self.fleet.start_node(name)
        secret = "pa$$word;rm -rf /'\""
        answer = self.fleet.stage("web1", self.package("1.0"), user_params={"dbPassword": secret})
        self.assertEqual(1, answer["status"], answer)
        wait_until(lambda: all(s.get("/shop@1.0") == "staged" for s in self.fleet.nodes_status("web3").values())
                   and len(self.fleet.nodes_status("web3")) == 3, "every node staged 1.0")
        self.succeed("web2", {"cmd": "activate", "productId": "/shop@1.0"})
        wait_until(lambda: self.fleet.all_current("1.0"), "every node switched to 1.0")

        # Every node answers the fleet's products in the usual shape.
        for name in ("web1", "web2", "web3"):
            products = self.fleet.call(name, {"cmd": "getProducts"})
            self.assertEqual(1, products["/shop"]["versions"]["1.0"]["status"])
        status = subprocess.run([DAEMON, "--fleet", self.fleet.conninfo, "--fleet-status", "--node-timeout", "2"],
                                check=True, capture_output=True, text=True).stdout
        nodes = json.loads(status)
        self.assertEqual(["web1", "web2", "web3"], [n["name"] for n in nodes])
        self.assertTrue(all(n["live"] and n["versions"]["/shop@1.0"]["state"] == "active" for n in nodes), nodes)

        # The module's getNodes() through another node.
        module = os.path.join(BUILD_DIR, "src", "ext", "phpext", "yarl_deployment.so")
        script = ("$nodes = (new YarlDeploymentManager($argv[1]))->getNodes();"
                  "echo json_encode(array_map(fn($n) => [$n['name'], $n['live'], $n['versions']], $nodes));")
        seen = json.loads(subprocess.run(
            ["php", "-n", "-d", f"extension={module}", "-d", f"yarl.log_dir={self.fleet.dir}", "-r", script,
             "unix://" + self.fleet.socket("web3")], check=True, capture_output=True, text=True).stdout)
        self.assertEqual([[name, True, {"/shop@1.0": {"state": "active", "reason": ""}}]
                          for name in ("web1", "web2", "web3")], seen)

        for name in ("web1", "web2", "web3"):
            with open(os.path.join(self.fleet.node_dir(name), "deployment_daemon.log"), encoding="latin-1") as log:
                self.assertNotIn("pa$$word", log.read())
            with open(f"/proc/{self.fleet.nodes[name].pid}/cmdline", "rb") as cmdline:
                self.assertNotIn(b"pa$$word", cmdline.read())

    def test_nodes_killed_while_fetching_and_a_store_restart_lose_nothing(self):
        for name in ("web1", "web2"):
            self.fleet.start_node(name)
        self.fleet.stage("web1", self.package("1.0"))
        self.succeed("web1", {"cmd": "activate", "productId": "/shop@1.0"})
        wait_until(lambda: self.fleet.all_current("1.0"), "every node on 1.0")

        # web2 dies again and again while it fetches and stages a larger version.
        big = self.package("1.1", members=400, member_bytes=20000)
        self.fleet.kill_node("web2")
        self.succeed("web1", {"cmd": "stage", "packagePath": big, "yarlParams": {"baseUrl": "/shop"},
                              "userParams": {}})
        for delay in (0.05, 0.2, 0.4, 0.8):
            self.fleet.start_node("web2")
            time.sleep(delay)
            self.fleet.kill_node("web2")
        self.fleet.start_node("web2")
        wait_until(lambda: self.fleet.nodes_status("web1").get("web2", {}).get("/shop@1.1") == "staged",
                   "web2 staged 1.1 after its restarts")

        # The store goes away at once (as in a crash) and comes back.
        self.fleet.stop_store()
        refused = self.fleet.call("web1", {"cmd": "activate", "productId": "/shop@1.1"})
        self.assertEqual(0, refused["status"])
        self.assertIn("the fleet store is unreachable", refused["errorString"])
        self.assertEqual(0, self.fleet.call("web2", {"cmd": "getProducts"})["/shop"]["versions"]["1.1"]["status"])
        self.assertTrue(self.fleet.all_current("1.0"))
        self.fleet.start_store()

        def activated():
            return self.fleet.call("web2", {"cmd": "activate", "productId": "/shop@1.1"})["status"] == 1
        wait_until(activated, "a change once the store is back", seconds=40, step=0.5)
        wait_until(lambda: self.fleet.all_current("1.1"), "every node on 1.1")
        files = os.path.join(self.fleet.node_dir("web2"), "apps", "shop", "1.1", "files", "3", "file398.bin")
        self.assertTrue(os.path.isfile(files))


if __name__ == "__main__":
    unittest.main(verbosity=2)
