#!/usr/bin/env python3
"""Sign-in benchmark: how long after the navigation of the window's page begins the sign-in
screen is drawn in its final state, in the real window under Xvfb, for the program's test build
and for the floor (the same host serving, from its own embedded table, a React page that draws
the sign-in screen's markup with the program's style sheet). Runs alternate, program then floor,
each with fresh data folders. Prints the medians, a break-down of the program's start from
WebKit's own timings, and the line
    RATIO sign-in-drawn <median> min=<x> max=<y> runs=<n>
of the program's time over the floor's, pair by pair.

    bench_sign_in.py <build folder> [pairs]
    bench_sign_in.py --capture <build folder> <markup file>   (the program's screen, for the floor)
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tests/support"))
from xvfb import Display, window_environment  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE_SCRIPT = os.path.join(HERE, "sign_in_drawn.js")
RUN_TIMEOUT_S = 90


def run_once(command, display, script):
    """One start in a fresh home and data folder; the page's report."""
    home = tempfile.mkdtemp(prefix="qb-sign-in-")
    try:
        process = subprocess.Popen(command + ["--data-dir", home + "/app", "--page-script", script],
                                   env=window_environment(display, home), stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True)
        report = None
        try:
            for line in process.stdout:
                if line.startswith("REPORT "):
                    report = json.loads(line[len("REPORT "):])
                    break
        finally:
            try:
                process.wait(timeout=RUN_TIMEOUT_S)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if report is None:
            raise RuntimeError("no report from " + command[0])
        return report
    finally:
        shutil.rmtree(home, ignore_errors=True)


def capture(build, out):
    """Writes the program's sign-in markup, as the floor draws it."""
    script = tempfile.NamedTemporaryFile("w", suffix=".js", delete=False)
    with open(PAGE_SCRIPT) as source:
        script.write("window.__QB_BENCH_CAPTURE__ = true;\n" + source.read())
    script.close()
    try:
        with Display() as display:
            report = run_once([program_path(build)], display.name, script.name)
    finally:
        os.unlink(script.name)
    with open(out, "w") as target:
        json.dump({"html": report["html"], "title": report["title"], "tree": report["tree"]}, target,
                  ensure_ascii=False, indent=1)
        target.write("\n")


def program_path(build):
    return os.path.join(build, "tests/host/quillbrook-school-testhost")


def floor_path(build):
    return os.path.join(build, "bench/startup/startup_floor")


def breakdown(reports):
    """Medians of the program's milestones, in ms since the navigation began."""
    def med(values):
        values = [v for v in values if v is not None]
        return statistics.median(values) if values else float("nan")

    rows = [
        ("page answered", med(r["page"] for r in reports)),
        ("page parsed", med(r["interactive"] for r in reports)),
        ("bundle run (DOMContentLoaded end)", med(r["contentLoaded"] for r in reports)),
        ("first paint", med(r["paints"].get("first-contentful-paint") for r in reports)),
        ("first screen in #root", med(r["firstRootChild"] for r in reports)),
        ("sign-in drawn", med(r["drawn"] for r in reports)),
    ]
    for name, value in rows:
        print("  %-36s %7.1f ms" % (name, value))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--capture":
        capture(sys.argv[2], sys.argv[3])
        return
    build = sys.argv[1]
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    ours, floor = [], []
    with Display() as display:
        run_once([program_path(build)], display.name, PAGE_SCRIPT)  # warms the disk cache for both
        run_once([floor_path(build)], display.name, PAGE_SCRIPT)
        for _ in range(pairs):  # interleaved, so drift of the machine hits both alike
            ours.append(run_once([program_path(build)], display.name, PAGE_SCRIPT))
            floor.append(run_once([floor_path(build)], display.name, PAGE_SCRIPT))
    for name, reports in (("program", ours), ("floor", floor)):
        drawn = [r["drawn"] for r in reports]
        print("%-8s sign-in drawn median %.1f ms (min %.1f, max %.1f)" % (
            name, statistics.median(drawn), min(drawn), max(drawn)))
    print("program break-down (medians):")
    breakdown(ours)
    print("floor break-down (medians):")
    breakdown(floor)
    ratios = [o["drawn"] / f["drawn"] for o, f in zip(ours, floor)]
    print("RATIO sign-in-drawn %.2f min=%.2f max=%.2f runs=%d" % (
        statistics.median(ratios), min(ratios), max(ratios), len(ratios)))


if __name__ == "__main__":
    main()
