#!/usr/bin/env python3
"""Bridge benchmark, in a real WebKitGTK window under a private Xvfb display.

Each run starts the benchmark program afresh with new data folders; inside a run the page
interleaves the program and its floor (a custom scheme written directly on WebKitGTK, in the
same web view):

1. command-round-trip: `plugin:app|identifier` through the command bridge against the floor's
   echo; the ratio of their median times per call (goal <= 1.05).
2. bridge-body: a 20 MiB body read through `fetch_read_body` against the floor fetching the same
   20 MiB from the same loopback server over the same TLS and streaming it into WebKit as one
   answer; the ratio of their median throughputs (goal >= 0.95). The share of the program's
   time that libcurl on its own takes for the same body from the same server (the network's
   share) is printed too.
3. bridge-body-1m: the same for a 1 MiB body, where the cost per request shows (goal >= 0.8).

Ends with `RATIO <name> <median> min=<x> max=<y> runs=<n>` for each, over the runs.

    bench_bridge.py <bridge_bench_host> [runs]     (default 7 runs)
"""

import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
from xvfb import start_display, window_environment  # noqa: E402


def seconds(runs):
    return statistics.median(run["seconds"] for run in runs)


def pieces(marks):
    return " ".join(("%d@%d" % (size // 1024, at)) if size else ("head@%d" % at) for size, at in marks)


def one_run(program, display):
    home = tempfile.mkdtemp(prefix="qb-bridge-bench-")
    try:
        process = subprocess.Popen([program, "--data-dir", home + "/web"],
                                   env=window_environment(display, home), stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True, start_new_session=True)
        try:
            out, err = process.communicate(timeout=300)
        finally:
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        lines = [line for line in out.splitlines() if line.startswith("RESULT ")]
        if not lines:
            raise RuntimeError("no result (exit %s):\n%s" % (process.returncode, err))
        result = json.loads(lines[0][len("RESULT "):])
        if "error" in result:
            raise RuntimeError("the page failed: " + result["error"])
        return result
    finally:
        shutil.rmtree(home, ignore_errors=True)


def summary(name, values):
    return "RATIO %s %.3f min=%.3f max=%.3f runs=%d" % (
        name, statistics.median(values), min(values), max(values), len(values))


def main():
    program = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    xvfb, display = start_display()
    round_trip, body, small_body, curl_share = [], [], [], []
    try:
        for run in range(runs):
            result = one_run(program, display)
            identifier = statistics.median(result["identifierUs"])
            echo = statistics.median(result["echoUs"])
            bridge = seconds(result["bridgeBodies"])
            floor = seconds(result["floorBodies"])
            small_bridge = seconds(result["bridgeSmallBodies"])
            small_floor = seconds(result["floorSmallBodies"])
            curl = seconds(result["curlBodies"])
            round_trip.append(identifier / echo)
            body.append(floor / bridge)
            small_body.append(small_floor / small_bridge)
            curl_share.append(curl / bridge)
            mib = 20.0
            print("run %d: identifier %.0f us, floor echo %.0f us (%.2fx); body %.0f MiB/s, floor %.0f MiB/s "
                  "(%.2fx), network's share %.2f; 1 MiB body %.2f ms, floor %.2f ms (%.2fx); KiB@ms %s; 1 MiB %s" % (
                      run + 1, identifier, echo, identifier / echo, mib / bridge, mib / floor,
                      floor / bridge, curl / bridge, small_bridge * 1000, small_floor * 1000,
                      small_floor / small_bridge,
                      pieces(result["pieces"]), pieces(result.get("smallPieces", []))))
            sys.stdout.flush()
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=10)
    print("bridge-body, the network's share of the time (libcurl alone): median %.3f min=%.3f max=%.3f" % (
        statistics.median(curl_share), min(curl_share), max(curl_share)))
    print(summary("bridge-body", body))
    print(summary("bridge-body-1m", small_body))
    print(summary("command-round-trip", round_trip))
    return 0


if __name__ == "__main__":
    sys.exit(main())
