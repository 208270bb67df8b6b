#!/usr/bin/env python3
"""Start-up benchmark: time from process start to the page's first paint, and the idle memory of
the whole process tree (the program and its web processes), for the real program (its test build,
which differs only by a page script) and for a bare WebKitGTK window that loads the same web build.
Prints medians and the ratios.

    bench_startup.py <build folder> [runs]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
from process_tree import tree_total_kib  # noqa: E402

FIRST_PAINT = """
(function () {
  if (location.pathname !== "/index.html") return;
  var send = function (v) {
    if (window.__QB_REPORT__) window.__QB_REPORT__(v);
    else window.__QB_HOST__.invoke("plugin:qbtest|report", v);
  };
  window.addEventListener("load", function () {
    requestAnimationFrame(function () { requestAnimationFrame(function () { send({ painted: true }); }); });
  });
})();
"""


def tree_rss_kib(pid):
    """Resident memory of the process and all its descendants."""
    return tree_total_kib(pid, "status", "VmRSS:")


def measure(command, env):
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    for line in process.stdout:
        if line.startswith("REPORT "):
            break
    painted = time.monotonic() - start
    time.sleep(2.0)
    rss = tree_rss_kib(process.pid)
    process.terminate()
    process.wait(timeout=20)
    return painted, rss


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    work = tempfile.mkdtemp(prefix="qb-bench-")
    script = os.path.join(work, "first-paint.js")
    with open(script, "w") as out:
        out.write(FIRST_PAINT)
    xvfb = subprocess.Popen(["Xvfb", ":93", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    env = dict(os.environ, DISPLAY=":93", HOME=work, XDG_DATA_HOME=work + "/data", XDG_CACHE_HOME=work + "/cache",
               NO_AT_BRIDGE="1")
    dist = os.path.join(build, "web-dist")
    if not os.path.isdir(dist):
        dist = os.path.join(build, "web-dist-fixture")
    ours_cmd = [os.path.join(build, "tests/host/quillbrook-school-testhost"), "--data-dir", work + "/ours",
                "--page-script", script]
    bare_cmd = [os.path.join(build, "bench/startup/bare_webview"), dist, script]
    ours, bare = [], []
    try:
        for _ in range(runs):  # interleaved, so drift of the machine hits both alike
            ours.append(measure(ours_cmd, env))
            bare.append(measure(bare_cmd, env))
    finally:
        xvfb.terminate()
    for name, samples in (("program", ours), ("bare web view", bare)):
        print("%-14s first paint median %.0f ms (min %.0f, max %.0f); idle RSS median %.1f MiB" % (
            name, 1000 * statistics.median(s[0] for s in samples), 1000 * min(s[0] for s in samples),
            1000 * max(s[0] for s in samples), statistics.median(s[1] for s in samples) / 1024))
    time_ratio = statistics.median(s[0] for s in ours) / statistics.median(s[0] for s in bare)
    rss_ratio = statistics.median(s[1] for s in ours) / statistics.median(s[1] for s in bare)
    print("ratio program / bare: first paint %.2fx (goal <= 1.15x), idle RSS %.2fx (goal <= 1.10x)" % (
        time_ratio, rss_ratio))


if __name__ == "__main__":
    main()
