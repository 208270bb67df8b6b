#!/usr/bin/env python3
"""How long a small command waits while a large call arrives, in a real WebKitGTK window.

The test build of the program runs under a private Xvfb display and keyring; its page sends a
large call and, right behind it, `native_file_capabilities` with no arguments, and times both
from the moment the large call was sent. Before the host sees the small command, the web view
has to hand over the large call's 44 MiB, which no host can shorten; that floor is measured in
the same run as the small command's time behind a 44 MiB call without the invoke key, which the
host drops unread at once. What the host adds is the small command's time less that floor:

1. small-during-large: the large call is a `native_commit_save` whose arguments are as large as
   the command takes (44 MiB); it is read and parsed in full and then refused by the broker. The
   figure is what the host adds over the large call's time (goal <= 0.1).
2. small-during-refused: the large call is `native_file_capabilities` with a 44 MiB extra
   argument, refused unparsed. The figure is what the host adds over 100 ms (goal <= 1).

Ends with `RATIO main-thread-<name> <median> min=<x> max=<y> runs=<n>` for both.

    bench_main_thread.py <testhost> [runs]     (default 7 runs)
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
from xvfb import Display, window_environment  # noqa: E402

PAGE = """
(function () {
  if (location.pathname !== "/index.html") return;
  var host = window.__QB_HOST__;
  var wait = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
  var settle = function (promise, start) {
    var done = function () { return performance.now() - start; };
    return promise.then(done, done);
  };
  var race = async function (command, args) {
    var start = performance.now();
    var large = settle(host.invoke(command, args), start);
    var small = settle(host.invoke("native_file_capabilities", {}), start);
    return { large: await large, small: await small };
  };
  window.addEventListener("load", async function () {
    await wait(500);
    var id = "6f1c2a52-3c4e-4b7a-9d2e-1a2b3c4d5e6f";
    var commit = { operationId: id, generation: "1", ticket: id,
                   contentBase64: "A".repeat(44739244) };
    var extra = { extra: "A".repeat(44 * 1024 * 1024) };
    var floor = async function () {
      var start = performance.now();
      // Dropped unanswered: never awaited.
      fetch("ipc://localhost/native_commit_save", { method: "POST", body: JSON.stringify(commit),
        headers: { "Content-Type": "application/json" } });
      return { small: await settle(host.invoke("native_file_capabilities", {}), start) };
    };
    var out = { during: [], refused: [], floor: [] };
    for (var round = 0; round < %(rounds)d; round++) {
      out.floor.push(await floor());
      out.during.push(await race("native_commit_save", commit));
      out.refused.push(await race("native_file_capabilities", extra));
    }
    await host.invoke("plugin:qbtest|report", out);
    await host.invoke("plugin:qbtest|report", { quit: true });
  });
})();
"""


def one_run(testhost, display, rounds):
    home = tempfile.mkdtemp(prefix="qb-main-thread-bench-")
    try:
        script = os.path.join(home, "page.js")
        with open(script, "w", encoding="utf-8") as out:
            out.write(PAGE % {"rounds": rounds})
        process = subprocess.run(
            [testhost, "--data-dir", os.path.join(home, "web"), "--page-script", script,
             "--timeout-ms", "240000"],
            env=window_environment(display.name, home), capture_output=True, text=True,
            timeout=300, check=False)
        for line in process.stdout.splitlines():
            if line.startswith("REPORT ") and "during" in line:
                return json.loads(line[len("REPORT "):])
        raise RuntimeError("no report: exit %s %s" % (process.returncode, process.stderr[-400:]))
    finally:
        shutil.rmtree(home, ignore_errors=True)


def figure(name, values):
    print("RATIO main-thread-%s %.3f min=%.3f max=%.3f runs=%d"
          % (name, statistics.median(values), min(values), max(values), len(values)), flush=True)


def main():
    testhost = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    during = []
    refused = []
    with Display() as display:
        for run in range(runs):
            report = one_run(testhost, display, 3)
            # The first round warms the program up; the others count, each against its floor.
            for floor, large, early in zip(report["floor"][1:], report["during"][1:],
                                           report["refused"][1:]):
                during.append(max(0.0, large["small"] - floor["small"]) / large["large"])
                refused.append(max(0.0, early["small"] - floor["small"]) / 100.0)
            print("run %d: floor %s during %s refused %s"
                  % (run + 1, report["floor"], report["during"], report["refused"]), flush=True)
    figure("small-during-large", during)
    figure("small-during-refused", refused)
    return 0


if __name__ == "__main__":
    sys.exit(main())
