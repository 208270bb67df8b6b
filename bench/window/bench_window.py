#!/usr/bin/env python3
"""Window benchmark: the school screens in the program's own window (the test build, WebKitGTK
under Xvfb) against the fake school service on loopback, and the floor (window_floor: React 18 in
a bare WebKitGTK view set up like the program's, drawing the markup captured from the program's
window at the start of the run, reading the same answers from the same service). Program and
floor runs alternate, each with fresh data folders. Prints each figure's medians and ends with
    RATIO tab-<name> <median> min=<x> max=<y> runs=<n>      (8 tabs, large school)
    RATIO list-filter-large ...                              (search steps on 3,000 students)
    RATIO students-300 ..., RATIO students-30k ...           (the students tab at 300, 30,000)
    PEAK tab-switch-memory <program> floor=<floor's>         (PSS after / before 300 switches)

    bench_window.py <build folder> [pairs] [memory pairs]
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "../.."))
sys.path.insert(0, os.path.join(ROOT, "tests/support"))
from process_tree import tree_total_kib  # noqa: E402
from xvfb import Display, window_environment  # noqa: E402

PAGE_SCRIPT = os.path.join(HERE, "tabs.js")
ACCOUNT, PASSWORD = "admin", "quillbrook-demo"
TAB_NAMES = ["overview", "teaching", "agents", "devices", "organisation", "teachers", "students", "governance"]
# Each step changes the number of matches (999, 100, 10, 1 and back to all), so each is seen to land.
SEARCH_STEPS = ["S00", "S001", "S0012", "S00123", "S0012", "S001", "S00", ""]
STUDENTS_FIELD, STUDENTS_LIST, STUDENT_ROW = "sch.students.search", "sch.students.list", "sch.students.student."
RUN_TIMEOUT_S = 900
SWITCHES = 300
# The page script's pause before each memory reading: WebKit gives no call to collect garbage
# from outside, so the engine's own idle collection runs in it, on both sides alike.
IDLE_MS = 8000


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    return ""


class Service:
    """The fake service over HTTPS on the build's loopback port, with one data set."""

    def __init__(self, port, tls, data_set):
        self.log_path = tempfile.mktemp(prefix="qb-window-service-")
        self.out = open(self.log_path, "w")
        self.process = subprocess.Popen(
            ["node", os.path.join(ROOT, "tests/fake-service/server.mjs"), "--https-port", str(port),
             "--tls-dir", tls, "--data-set", data_set], stdout=self.out, stderr=subprocess.STDOUT)
        for _ in range(200):
            with open(self.log_path) as text:
                line = text.readline()
            if line.startswith("{"):
                self.http = json.loads(line)["http"]
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        self.close()
        raise RuntimeError("the fake service did not start: " + open(self.log_path).read())

    def call(self, method, path, body=None, headers=None):
        request = urllib.request.Request(self.http + path, method=method, headers=headers or {},
                                         data=None if body is None else json.dumps(body).encode())
        with urllib.request.urlopen(request, timeout=30) as reply:
            text = reply.read()
        return json.loads(text) if text else None

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.out.close()
        os.unlink(self.log_path)


def tree_pss_kib(pid):
    """The PSS of a process and all its descendants, in KiB."""
    return tree_total_kib(pid, "smaps_rollup", "Pss:")


def run_once(command, display, settings):
    """One run in a fresh home; its reports (each memory reading taken as it is asked for)."""
    home = tempfile.mkdtemp(prefix="qb-window-")
    script = os.path.join(home, "page-script.js")
    with open(script, "w") as out, open(PAGE_SCRIPT) as source:
        out.write("window.__QB_BENCH__ = %s;\n%s" % (json.dumps(settings), source.read()))
    try:
        process = subprocess.Popen(command(home, script), env=window_environment(display, home),
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        reports = []
        deadline = time.monotonic() + RUN_TIMEOUT_S
        try:
            for line in process.stdout:
                if not line.startswith("REPORT "):
                    continue
                report = json.loads(line[len("REPORT "):])
                if "pss" in report:
                    report["kib"] = tree_pss_kib(process.pid)
                reports.append(report)
                if report.get("quit") or time.monotonic() > deadline:
                    break
        finally:
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        errors = [r["error"] for r in reports if "error" in r]
        if errors or not reports:
            raise RuntimeError("%s: %s" % (command(home, script)[0], errors[0] if errors else "no report"))
        return reports
    finally:
        shutil.rmtree(home, ignore_errors=True)


class Bench:
    def __init__(self, build, display):
        self.build = build
        self.display = display
        host = cache_value(build, "QB_SERVICE_HOST")
        self.port = int(host.rsplit(":", 1)[1])
        self.tls = os.path.dirname(cache_value(build, "QB_TEST_CA_FILE"))
        self.work = tempfile.mkdtemp(prefix="qb-window-plans-")

    def program(self, home, script):
        return [os.path.join(self.build, "tests/host/quillbrook-school-testhost"), "--data-dir", home + "/app",
                "--page-script", script, "--timeout-ms", str(RUN_TIMEOUT_S * 1000)]

    def floor(self, plan):
        def command(home, script):
            return [os.path.join(self.build, "bench/window/window_floor"), "--data-dir", home + "/floor",
                    "--page", os.path.join(self.build, "bench/window/floor-dist"), "--plan", plan,
                    "--page-script", script, "--certificate", os.path.join(self.tls, "server.crt"),
                    "--timeout-ms", str(RUN_TIMEOUT_S * 1000)]
        return command

    def capture(self, service, name):
        """The program's screens and reads, as the floor's plan."""
        service.call("DELETE", "/__control/log")
        reports = run_once(self.program, self.display, {"mode": "capture", "account": ACCOUNT, "password": PASSWORD})
        pieces = [r for r in reports if "piece" in r]
        captured = json.loads("".join(r["text"] for r in sorted(pieces, key=lambda r: r["piece"])))
        log = service.call("GET", "/__control/log")
        log = log.get("data", log) if isinstance(log, dict) else log
        reads = [entry for entry in log if entry["method"] == "GET" and entry["path"].startswith("/api/")]
        if not reads:
            raise RuntimeError("the program read nothing from the service")
        # The floor sends the program's own headers, with a token of its own.
        sent = reads[-1]["headers"]
        headers = {key: value for key, value in sent.items()
                   if key.lower().startswith("x-") or key.lower() in ("accept", "accept-language")}
        login = service.call("POST", "/api/auth/login", {"account": ACCOUNT, "password": PASSWORD},
                             {"X-Quillbrook-App-Id": "school", "Content-Type": "application/json"})
        headers["Authorization"] = "Bearer " + login["data"]["token"]
        tabs = {}
        for tab, seen in captured["tabs"].items():
            paths = [entry["path"] for entry in reads if seen["clickedAt"] <= entry["at"] <= seen["drawnAt"]]
            tabs[tab] = {"click": seen["click"], "paths": list(dict.fromkeys(paths)), "screen": seen["screen"]}
        students = next((path for path in tabs["students"]["paths"] if "role=student" in path), None)
        plan = {"html": captured["html"], "title": captured["title"], "shell": captured["shell"],
                "service": "https://localhost:%d" % self.port, "headers": headers, "start": "overview",
                "tabs": tabs, "search": {"tab": "students", "field": STUDENTS_FIELD, "list": STUDENTS_LIST,
                                         "rowPrefix": STUDENT_ROW, "path": students}}
        path = os.path.join(self.work, name + ".json")
        with open(path, "w") as out:
            json.dump(plan, out, ensure_ascii=False)
        for tab in TAB_NAMES:
            print("  %-13s %2d reads  %7d elements" % (tab, len(tabs[tab]["paths"]), count_elements(tabs[tab]["screen"])),
              flush=True)
        records = service.call("GET", students, headers=headers)["data"] if students else []
        return path, plan, records

    def close(self):
        shutil.rmtree(self.work, ignore_errors=True)


def count_elements(nodes):
    return sum(1 + count_elements(node[2]) for node in nodes if not isinstance(node, str))


def matches(records, value):
    needle = value.strip().lower()
    return [r for r in records if needle == "" or any(needle in str(r.get(k) or "").lower()
                                                       for k in ("name", "username", "student_no"))]


def captured_rows(plan):
    """The ids of the student rows the floor can draw: those the program drew at the capture."""
    ids = []

    def walk(node):
        if isinstance(node, str):
            return
        uid = node[1].get("data-ui-id", "")
        if uid.startswith(STUDENT_ROW):
            ids.append(uid[len(STUDENT_ROW):])
        for child in node[2]:
            walk(child)
    for node in plan["tabs"]["students"]["screen"]:
        walk(node)
    return set(ids)


def steps_for(records, shown=None):
    steps = []
    for value in SEARCH_STEPS:
        found = matches(records, value)
        count = len(found) if shown is None else sum(1 for r in found if r["id"] in shown)
        steps.append({"value": value, "count": count})
    return steps


def med(values):
    return statistics.median(values)


def ratio_line(label, ratios):
    return "%s %.2f min=%.2f max=%.2f runs=%d" % (label, med(ratios), min(ratios), max(ratios), len(ratios))


def time_pairs(bench, plan_path, pairs, settings, floor_settings):
    ours, theirs = [], []
    run_once(bench.program, bench.display, settings)  # warms the disk cache for both
    run_once(bench.floor(plan_path), bench.display, floor_settings)
    for pair in range(pairs):  # interleaved, so drift of the machine hits both alike
        ours.append(run_once(bench.program, bench.display, settings)[-1])
        theirs.append(run_once(bench.floor(plan_path), bench.display, floor_settings)[-1])
        print("  pair %d of %d done" % (pair + 1, pairs), flush=True)
    return ours, theirs


def main():
    build = os.path.abspath(sys.argv[1])
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    memory_pairs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    lines = []
    with Display() as screen:
        display = screen.name
        bench = Bench(build, display)
        try:
            timing = {"mode": "tabs", "account": ACCOUNT, "password": PASSWORD, "warmup": 1, "cycles": 3, "gapMs": 150}
            service = Service(bench.port, bench.tls, "large")
            try:
                print("capture at the large school (3,000 students):")
                plan_path, plan, records = bench.capture(service, "large")
                ours, theirs = time_pairs(bench, plan_path, pairs, dict(timing, steps=steps_for(records)),
                                          dict(timing, steps=steps_for(records, captured_rows(plan))))
                print("click to list drawn, large school, medians of each run's %d cycles (ms):" % timing["cycles"])
                students_3k = ([], [])
                for tab in TAB_NAMES:
                    program = [med(r["times"][tab]) for r in ours]
                    floor = [med(r["times"][tab]) for r in theirs]
                    print("  %-13s program %8.1f  floor %8.1f" % (tab, med(program), med(floor)))
                    lines.append(ratio_line("RATIO tab-" + tab, [p / f for p, f in zip(program, floor)]))
                    if tab == "students":
                        students_3k = (program, floor)
                program = [med(r["filter"]) for r in ours]
                floor = [med(r["filter"]) for r in theirs]
                print("  %d search steps on the students list: program %.1f  floor %.1f" % (
                    len(SEARCH_STEPS), med(program), med(floor)))
                lines.append(ratio_line("RATIO list-filter-large", [p / f for p, f in zip(program, floor)]))

                memory = {"mode": "memory", "account": ACCOUNT, "password": PASSWORD, "switches": SWITCHES,
                          "idleMs": IDLE_MS}
                peaks = {"program": [], "floor": []}
                for _ in range(memory_pairs):
                    for side, command in (("program", bench.program), ("floor", bench.floor(plan_path))):
                        reports = run_once(command, display, memory)
                        before = next(r["kib"] for r in reports if r.get("pss") == "before")
                        after = next(r["kib"] for r in reports if r.get("pss") == "after")
                        peaks[side].append(after / before)
                        print("  %-8s PSS after sign-in %7.1f MiB, after %d tab switches %7.1f MiB" % (
                            side, before / 1024, SWITCHES, after / 1024))
                lines.append("PEAK tab-switch-memory %.2f floor=%.2f runs=%d" % (
                    med(peaks["program"]), med(peaks["floor"]), memory_pairs))
            finally:
                service.close()

            for data_set, label, size in (("large-300", "students-300", "300"), ("large-30k", "students-30k", "30,000")):
                service = Service(bench.port, bench.tls, data_set)
                try:
                    print("capture at %s students:" % size, flush=True)
                    plan_path, _, _ = bench.capture(service, data_set)
                    other = dict(timing, cycles=2)
                    ours, theirs = time_pairs(bench, plan_path, pairs, other, other)
                    program = [med(r["times"]["students"]) for r in ours]
                    floor = [med(r["times"]["students"]) for r in theirs]
                    print("  students tab at %s: program %.1f  floor %.1f ms" % (size, med(program), med(floor)))
                    print("  growth from 3,000 to %s students: program x%.2f, floor x%.2f" % (
                        size, med(program) / med(students_3k[0]), med(floor) / med(students_3k[1])))
                    lines.append(ratio_line("RATIO " + label, [p / f for p, f in zip(program, floor)]))
                finally:
                    service.close()
        finally:
            bench.close()
    for line in lines:
        print(line)


if __name__ == "__main__":
    main()
