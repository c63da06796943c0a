#!/usr/bin/env python3
"""Turns the rows the benchmark drivers print (JSON lines) into one markdown table.

report.py ROWS.jsonl...                  the table of one run
report.py --compare RUN1.jsonl RUN2.jsonl  how far each row's median ratio (or difference)
                                         moved between two runs, rows off by more than
                                         10 % marked

Every figure is a median over the rounds, with the 10th and 90th percentiles beside it;
the ratio (or difference) is computed per round and its median and spread reported, and a
goal counts as met or missed only when the whole p10..p90 spread lies on one side of it.
"""
import json
import math
import re
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402


def quantity(value, unit):
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return "–"
    if unit == "ns":
        for name, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
            if abs(value) >= scale:
                return f"{value / scale:.3g} {name}"
        return f"{value:.3g} ns"
    if unit == "B":
        return f"{value / 2**20:.3g} MiB"
    if unit == "B/s":
        return f"{value / 2**20:.0f} MiB/s"
    if abs(value) >= 1000:
        return f"{value:,.0f} {unit}"
    return f"{value:.3g} {unit}"


def spread(values, unit):
    s = benchlib.summary(values)
    return f"{quantity(s['median'], unit)} ({quantity(s['p10'], unit)}–{quantity(s['p90'], unit)})"


def figure_text(kind, figures, unit):
    s = benchlib.summary(figures)
    if kind == "added":
        signed = lambda v: ("+" if v >= 0 else "−") + quantity(abs(v), unit)  # noqa: E731
        return f"{signed(s['median'])} ({signed(s['p10'])} … {signed(s['p90'])})"
    if kind == "absolute":
        return "–"
    return f"{s['median']:.2f}× ({s['p10']:.2f}–{s['p90']:.2f})"


def goal_text(row):
    if row.get("goal"):
        return row["goal"]
    kind, limit = row["kind"], row["limit"]
    if limit is None or kind == "info":
        return "–"
    if kind == "throughput":
        return f"≥ {limit:g}×"
    if kind == "time":
        return f"{'<' if row['strict'] else '≤'} {limit:g}× time"
    return f"≤ {'+' if kind == 'added' else ''}{quantity(limit, row['unit'])}"


def cells(row):
    kind, unit = row["kind"], row["unit"]
    ours, theirs = row["ours"], row["theirs"]
    if not ours or (kind != "absolute" and len(theirs) != len(ours)):
        what = row["what"] + (f" ({row['note']})" if row.get("note") else "")
        return [what, "no data", row["peer"] or "–", "–", "–", "0", goal_text(row), "no data"]
    figures = benchlib.per_round(kind, ours, theirs)
    what = row["what"] + (f" ({row['note']})" if row.get("note") else "")
    return [what, spread(ours, unit), row["peer"] or "–",
            spread(theirs, unit) if theirs else "–", figure_text(kind, figures, unit),
            str(len(ours)), goal_text(row),
            benchlib.verdict(kind, figures, row["limit"], row.get("strict", False),
                             lambda value: quantity(value, unit))]


HEADER = ["what", "ours: median (p10–p90)", "compared with", "theirs: median (p10–p90)",
          "per-round ratio or difference: median (p10–p90)", "rounds", "goal", "verdict"]


def table(rows):
    lines = ["| " + " | ".join(HEADER) + " |", "|" + "---|" * len(HEADER)]
    for row in rows:
        lines.append("| " + " | ".join(cells(row)) + " |")
    return "\n".join(lines)


def read_rows(path):
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


# Two runs on one machine agree when every per-round median moved by at most this much.
AGREEMENT = 0.10


def median_figure(row):
    if not row["ours"] or (row["kind"] != "absolute" and len(row["theirs"]) != len(row["ours"])):
        return None
    return benchlib.summary(benchlib.per_round(row["kind"], row["ours"], row["theirs"]))["median"]


def row_key(row):
    """What a row measures against which peer, without the durations its name reports (such
    as how long its stage took), which differ from run to run."""
    return re.sub(r"\d+(\.\d+)? s\b", "N s", row["what"]), row.get("peer")


def relative_change(a, b):
    if a == b:
        return 0.0
    return (b - a) / abs(a) if a else math.inf


def comparison(first, second):
    """A table of the rows both runs have: the median figure of each run and how far apart."""
    later = {row_key(row): row for row in second}
    lines = ["| what | first run | second run | change | within ±10 % |", "|---|---|---|---|---|"]
    for row in first:
        other = later.get(row_key(row))
        a, b = median_figure(row), median_figure(other) if other else None
        if a is None or b is None:
            lines.append(f"| {row['what']} | {a if a is not None else '–'} | {b if b is not None else '–'} | – | no data |")
            continue
        change = relative_change(a, b)
        lines.append(f"| {row['what']} | {a:.4g} | {b:.4g} | {change * 100:+.1f} % | "
                     f"{'yes' if abs(change) <= AGREEMENT else 'no'} |")
    return "\n".join(lines)


def main():
    if sys.argv[1:2] == ["--compare"] and len(sys.argv) == 4:
        print(comparison(read_rows(sys.argv[2]), read_rows(sys.argv[3])))
        return
    rows = []
    for path in sys.argv[1:]:
        rows += read_rows(path)
    print(table(rows))


if __name__ == "__main__":
    main()
