#!/usr/bin/env python3
"""Bridge benchmark, in a real WebKitGTK window under a private Xvfb display.

1. Round trip of `plugin:app|identifier` through the command bridge against a bare custom-scheme
   echo in the same web view: median time per call of each, and their ratio (goal <= 1.2).
2. A 20 MiB body read through `fetch_read_body` against libcurl on its own fetching it from the
   same loopback server: median throughput of each, and their ratio (goal >= 0.5). For scale, the
   throughput of the bare custom scheme itself (one 20 MiB answer, and 256 KiB answers, the
   bridge's piece size) is printed too.

    bench_bridge.py <bridge_bench_host>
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


def mib_per_second(runs):
    return statistics.median(run["bytes"] / run["seconds"] / (1024 * 1024) for run in runs)


def main():
    host_program = sys.argv[1]
    home = tempfile.mkdtemp(prefix="qb-bridge-bench-")
    xvfb, display = start_display()
    try:
        env = window_environment(display, home)
        process = subprocess.Popen([host_program, "--data-dir", home + "/web"], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   start_new_session=True)
        try:
            out, err = process.communicate(timeout=300)
        finally:
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        lines = [line for line in out.splitlines() if line.startswith("RESULT ")]
        if not lines:
            print("no result (exit %s):\n%s" % (process.returncode, err))
            return 1
        result = json.loads(lines[0][len("RESULT "):])
        identifier = statistics.median(result["identifierUs"])
        echo = statistics.median(result["echoUs"])
        ratio = identifier / echo
        print("plugin:app|identifier round trip: %.1f us (median of %d rounds)" % (identifier, len(result["identifierUs"])))
        print("bare custom-scheme echo:          %.1f us" % echo)
        print("ratio %.2f (goal <= 1.2): %s" % (ratio, "met" if ratio <= 1.2 else "MISSED"))
        bridge = mib_per_second(result["bridgeBodies"])
        curl = mib_per_second(result["curlBodies"])
        print("20 MiB through fetch_read_body:   %.0f MiB/s" % bridge)
        print("libcurl on its own:               %.0f MiB/s" % curl)
        share = bridge / curl
        print("share %.2f (goal >= 0.5): %s" % (share, "met" if share >= 0.5 else "MISSED"))
        # What the web view's custom-scheme transport allows at all, with no bridge behind it.
        print("bare custom scheme, one 20 MiB answer:       %.0f MiB/s" % mib_per_second(result["schemeWhole"]))
        print("bare custom scheme, 80 answers of 256 KiB:   %.0f MiB/s" % mib_per_second(result["schemePieces"]))
        return 0
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=10)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
