#!/usr/bin/env python3
"""The command surface in a real WebKitGTK window under a private Xvfb display.

Runs surface_window_host, which clicks the page's links with real pointer and key events and
reads a body through the HTTP bridge, and checks what the page saw and which URLs reached the
(recording) opener.

    window_surface_test.py <surface_window_host>
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb import start_display, window_environment  # noqa: E402


def main():
    host_program = sys.argv[1]
    home = tempfile.mkdtemp(prefix="qb-click-")
    xvfb, display = start_display()
    try:
        env = window_environment(display, home)
        run = subprocess.run([host_program, "--data-dir", home + "/web"], env=env,
                             capture_output=True, text=True, timeout=120)
        lines = [line for line in run.stdout.splitlines() if line.startswith("RESULT ")]
        if run.returncode != 0 or not lines:
            print("the host ended with %s and no result:\n%s" % (run.returncode, run.stderr))
            return 1
        result = json.loads(lines[0][len("RESULT "):])
        cases = result["cases"]
        failures = []

        def expect(label, ok):
            print(("PASS " if ok else "FAIL ") + label, flush=True)
            if not ok:
                failures.append(label)

        body = result["body"]
        site = result["site"]
        expect("a primary click on a _blank https link is intercepted",
               cases["blank"] == {"prevented": True, "button": 0})
        expect("the same click with alt held is left to the web view",
               cases["blankAlt"] == {"prevented": False, "button": 0})
        expect("a secondary click is left to the web view",
               cases["blankSecondary"] is None or cases["blankSecondary"]["prevented"] is False)
        expect("a file: link is left to the web view", cases["file"] == {"prevented": False, "button": 0})
        expect("a same-tab link without ctrl or shift is left to the web view",
               cases["sameTab"] == {"prevented": False, "button": 0})
        expect("a same-tab link clicked with ctrl is intercepted",
               cases["sameTabCtrl"] == {"prevented": True, "button": 0})
        expect("a mailto: link is intercepted (and its open_url refused by the scope)",
               cases["mail"] == {"prevented": True, "button": 0})
        expect("only the two https links reached the opener",
               result["opened"] == [site + "/privacy/", site + "/terms/"])
        expect("alert shows no dialog", result["alertReturned"] is True)
        expect("confirm becomes a refused call",
               result["confirm"] == "plugin:dialog|confirm not allowed")
        expect("the window stayed on its page", result["href"] == "app://localhost/index.html")
        expect("a body read through the HTTP bridge arrives whole, in pieces of bytes, up to the end flag",
               body.get("status") == 200 and body.get("total") == 20000000 and body.get("pieces", 0) >= 3
               and body.get("buffers") is True and body.get("pattern") is True
               and body.get("endAlone") is True)
        if failures:
            print("what the page saw: %s" % json.dumps(result))
        print("%d failed" % len(failures))
        return 0 if not failures else 1
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=10)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
