"""Checks of the statistics the benchmark verdicts rest on (run by bench/run.sh first)."""
import io
import json
import os
import sys
import unittest
import unittest.mock

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402
import report  # noqa: E402


class Percentiles(unittest.TestCase):
    def test_interpolates_between_order_statistics(self):
        values = [5, 1, 4, 2, 3]  # unsorted on purpose
        cases = [(0.0, 1), (0.1, 1.4), (0.5, 3), (0.9, 4.6), (1.0, 5)]
        for q, expected in cases:
            with self.subTest(q=q):
                self.assertAlmostEqual(benchlib.percentile(values, q), expected)

    def test_single_value(self):
        self.assertEqual(benchlib.summary([7.0]), {"median": 7.0, "p10": 7.0, "p90": 7.0})


class PerRound(unittest.TestCase):
    def test_ratio_of_each_round_not_of_medians(self):
        # Medians alone would give 20/20 = 1; per round the ratio is always 2 or 0.5.
        ours, theirs = [10, 20, 40], [5, 40, 20]
        self.assertEqual(benchlib.per_round("time", ours, theirs), [2.0, 0.5, 2.0])

    def test_kinds(self):
        cases = [("throughput", [1.5]), ("added", [2.0]), ("absolute", [6.0]), ("info", [1.5])]
        for kind, expected in cases:
            with self.subTest(kind=kind):
                self.assertEqual(benchlib.per_round(kind, [6.0], [4.0]), expected)


class Verdicts(unittest.TestCase):
    def test_table(self):
        # (kind, per-round figures, limit, strict, verdict)
        cases = [
            ("time", [0.9, 0.95, 1.0], 1.0, False, "met"),
            ("time", [0.9, 1.0, 1.0], 1.0, True, "inconclusive"),
            ("time", [0.9, 0.95, 0.99], 1.0, True, "met"),
            ("time", [0.8, 1.0, 1.2], 1.0, False, "inconclusive"),
            ("time", [1.1, 1.2, 1.3], 1.0, False, "missed by 20 %"),
            ("time", [1.0, 1.0, 1.0], 1.0, True, "missed by 0 %"),
            ("throughput", [0.9, 1.0, 1.1], 0.8, False, "met"),
            ("throughput", [0.7, 0.8, 0.9], 0.8, False, "inconclusive"),
            ("throughput", [0.4, 0.5, 0.6], 0.8, False, "missed by 38 %"),
            ("added", [1.5, 2.0, 2.5], 1.0, False, "missed by 1"),
            ("absolute", [0, 0, 0], 0, False, "met"),
            ("absolute", [0, 0, 3], 0, False, "inconclusive"),
            ("info", [5.0], 1.0, False, "–"),
            ("time", [5.0], None, False, "–"),
            ("time", [], 1.0, False, "no data"),
        ]
        for kind, figures, limit, strict, expected in cases:
            # Each round twice: enough rounds for a verdict, the same percentiles.
            figures = sorted(figures * 2)
            with self.subTest(kind=kind, figures=figures, limit=limit, strict=strict):
                self.assertEqual(benchlib.verdict(kind, figures, limit, strict), expected)

    def test_too_few_rounds_give_no_verdict(self):
        self.assertEqual(benchlib.verdict("time", [0.5] * (benchlib.MIN_ROUNDS - 1), 1.0), "too few rounds")

    def test_one_wild_round_in_many_keeps_the_verdict(self):
        figures = [0.9] * 19 + [5.0]
        self.assertEqual(benchlib.verdict("time", figures, 1.0), "met")


class Orders(unittest.TestCase):
    def test_no_variant_always_first(self):
        orders = list(benchlib.round_orders(["a", "b", "c"], 6))
        self.assertEqual({order[0] for order in orders}, {"a", "b", "c"})
        for order in orders:
            self.assertEqual(sorted(order), ["a", "b", "c"])

    def test_interleaved_keeps_rounds_in_order(self):
        counter = iter(range(100))
        figures = benchlib.interleaved({"x": lambda: next(counter), "y": lambda: next(counter)}, 4)
        self.assertEqual(len(figures["x"]), 4)
        # Round i of both variants ran next to each other.
        for x, y in zip(figures["x"], figures["y"]):
            self.assertEqual(abs(x - y), 1)


class Table(unittest.TestCase):
    def rendered(self, row):
        out = io.StringIO()
        row.emit(out)
        return report.cells(json.loads(out.getvalue()))

    def test_row_cells(self):
        row = benchlib.Row("call", "peer", "time", "ns", 1.25)
        for ours, theirs in [(1100, 1000), (1200, 1000), (1150, 1000), (1150, 1000), (1150, 1000)]:
            row.add(ours, theirs)
        cells = self.rendered(row)
        self.assertEqual(cells[1], "1.15 µs (1.12 µs–1.18 µs)")
        self.assertEqual(cells[4], "1.15× (1.12–1.18)")
        self.assertEqual(cells[5:], ["5", "≤ 1.25× time", "met"])

    def test_missing_rounds_say_no_data(self):
        row = benchlib.Row("call", "peer", "time", "ns", 1.0, note="failed: boom")
        self.assertEqual(self.rendered(row)[-1], "no data")
        self.assertIn("failed: boom", self.rendered(row)[0])


class Comparison(unittest.TestCase):
    def run_rows(self, ratios, peer="peer"):
        rows = []
        for what, ratio in ratios.items():
            row = benchlib.Row(what, peer, "time", "ns", 1.0)
            for _ in range(5):
                row.add(ratio * 100, 100)
            out = io.StringIO()
            row.emit(out)
            rows.append(json.loads(out.getvalue()))
        return rows

    def test_rows_that_moved_more_than_ten_percent_are_marked(self):
        first = self.run_rows({"steady": 1.00, "moved": 1.00, "gone": 1.0})
        second = self.run_rows({"steady": 1.05, "moved": 1.20})
        lines = report.comparison(first, second).splitlines()[2:]
        self.assertEqual(lines[0], "| steady | 1 | 1.05 | +5.0 % | yes |")
        self.assertEqual(lines[1], "| moved | 1 | 1.2 | +20.0 % | no |")
        self.assertTrue(lines[2].endswith("| no data |"), lines[2])

    def test_rows_match_across_reported_durations_and_zeros_agree(self):
        first = self.run_rows({"during a stage (the stage takes 2.6 s)": 0.8, "failed calls": 0.0})
        second = self.run_rows({"during a stage (the stage takes 2.3 s)": 0.8, "failed calls": 0.0})
        lines = report.comparison(first, second).splitlines()[2:]
        self.assertEqual(lines[0], "| during a stage (the stage takes 2.6 s) | 0.8 | 0.8 | +0.0 % | yes |")
        self.assertEqual(lines[1], "| failed calls | 0 | 0 | +0.0 % | yes |")

    def test_rows_of_one_call_against_several_peers_are_told_apart(self):
        first = self.run_rows({"call": 1.2}, "floor") + self.run_rows({"call": 1.0}, "php")
        second = self.run_rows({"call": 1.2}, "floor") + self.run_rows({"call": 1.0}, "php")
        lines = report.comparison(first, second).splitlines()[2:]
        self.assertEqual(lines, ["| call | 1.2 | 1.2 | +0.0 % | yes |", "| call | 1 | 1 | +0.0 % | yes |"])


class Groups(unittest.TestCase):
    def setUp(self):
        benchlib.failures.clear()
        self.addCleanup(benchlib.failures.clear)

    def emitted(self, *groups):
        out = io.StringIO()
        with unittest.mock.patch("sys.stdout", out), unittest.mock.patch("sys.stderr", io.StringIO()):
            ok = benchlib.emit_groups("part", groups)
        return ok, [json.loads(line) for line in out.getvalue().splitlines()]

    def test_a_failing_group_leaves_a_row_and_the_others_run(self):
        def broken():
            raise RuntimeError("php failed (255): no module\nmore")

        def working():
            row = benchlib.Row("fine", "peer", "time", "ns", 1.0)
            row.add(1, 1)
            return [row]

        ok, rows = self.emitted(broken, working)
        self.assertFalse(ok)
        self.assertEqual([row["what"] for row in rows], ["part: broken", "fine"])
        self.assertEqual(rows[0]["note"], "failed: php failed (255): no module")
        self.assertEqual(report.cells(rows[0])[-1], "no data")

    def test_a_row_failed_inside_a_group_fails_the_part(self):
        def partly():
            return [benchlib.failed("part", benchlib.Row("size 60000", "peer", "time", "ns", 1.0),
                                    RuntimeError("refused"))]

        ok, rows = self.emitted(partly)
        self.assertFalse(ok)
        self.assertEqual(rows[0]["note"], "failed: refused")


if __name__ == "__main__":
    unittest.main()
