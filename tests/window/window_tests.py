#!/usr/bin/env python3
"""Window tests: the test build of the program in a real WebKitGTK window under Xvfb.

Each case runs the program with a page script that reports what the page saw; the runner checks
the reports and keeps screenshots in the artefacts folder.

    window_tests.py <testhost> <artefacts folder> [case ...]
"""

import ctypes
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from xvfb import Display, window_environment  # noqa: E402


class Runner:
    def __init__(self, testhost, artefacts, display):
        self.testhost = testhost
        self.artefacts = artefacts
        self.display = display
        self.home = tempfile.mkdtemp(prefix="qb-window-")

    def env(self):
        return window_environment(self.display.name, self.home)

    def launch(self, script, data_dir, on_report=None, timeout_ms=30000):
        """Runs the program until it ends; returns the reports and the exit status."""
        script_file = os.path.join(self.home, "page-script.js")
        with open(script_file, "w", encoding="utf-8") as out:
            out.write(script)
        process = subprocess.Popen(
            [self.testhost, "--data-dir", data_dir, "--page-script", script_file, "--timeout-ms", str(timeout_ms)],
            env=self.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        reports = []
        for line in process.stdout:
            if line.startswith("REPORT "):
                report = json.loads(line[len("REPORT "):])
                reports.append(report)
                if on_report:
                    on_report(report)
        process.wait(timeout=60)
        return reports, process.returncode, process.stderr.read()

    def screenshot(self, name):
        path = os.path.join(self.artefacts, name)
        subprocess.run(["import", "-display", self.display.name, "-window", "root", path], check=True)
        spread = subprocess.run(["convert", path, "-format", "%[fx:standard_deviation]", "info:"],
                                check=True, capture_output=True, text=True).stdout
        return path, float(spread)


def page_script(body):
    """Wraps a case's body: it runs once the page has loaded, with report() at hand."""
    return """
(function () {
  var report = function (value) { return window.__QB_HOST__.invoke("plugin:qbtest|report", value); };
  var wait = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
  %s
})();
""" % body


def case_boot(runner):
    """The embedded page boots under its policy; the bridge answers only calls with the key."""
    script = page_script("""
  if (location.pathname !== "/index.html") return;
  window.addEventListener("load", async function () {
    await wait(300);
    var out = { path: location.pathname, origin: location.origin };
    out.identifier = await window.__QB_HOST__.invoke("plugin:app|identifier");
    out.innerSize = await window.__QB_HOST__.invoke("plugin:window|inner_size");
    out.maximized = await window.__QB_HOST__.invoke("plugin:window|is_maximized");
    out.refused = await window.__QB_HOST__.invoke("plugin:dialog|message", { message: "x" })
      .then(function () { return "answered"; }, function (e) { return String(e); });
    var echoed = await window.__QB_HOST__.invoke("plugin:qbtest|echo_bytes", new Uint8Array([0, 1, 254, 255]));
    out.bytes = echoed instanceof ArrayBuffer ? Array.from(new Uint8Array(echoed)) : String(echoed);
    out.noKey = await Promise.race([
      fetch("ipc://localhost/plugin%3Aapp%7Cidentifier", { method: "POST", body: "{}",
        headers: { "Content-Type": "application/json" } })
        .then(function () { return "answered"; }, function () { return "failed"; }),
      wait(1500).then(function () { return "no answer"; })]);
    // A body past the bridge's limit is refused only to a caller that holds the key; the
    // caller without it waits twice as long as the refusal took and hears nothing.
    var large = new Uint8Array(65 * 1024 * 1024);
    var started = Date.now();
    out.largeWithKey = await window.__QB_HOST__.invoke("plugin:app|identifier", large)
      .then(function () { return "answered"; }, function (e) { return String(e); });
    var refusalTook = Date.now() - started;
    out.largeNoKey = await Promise.race([
      fetch("ipc://localhost/plugin%3Aapp%7Cidentifier", { method: "POST", body: large,
        headers: { "Content-Type": "application/octet-stream" } })
        .then(function () { return "answered"; }, function () { return "failed"; }),
      wait(2 * refusalTook + 1000).then(function () { return "no answer"; })]);
    large = null;
    var refusedDirectives = [];
    document.addEventListener("securitypolicyviolation", function (e) {
      refusedDirectives.push(e.effectiveDirective + " " + e.blockedURI);
    });
    var inline = document.createElement("script");
    inline.textContent = "window.__inlineRan = true;";
    document.head.appendChild(inline);
    out.inlineRan = window.__inlineRan === true;
    // Images and connections reach only the page's own origin and the service.
    var remote = new Image();
    remote.src = "https://images.example.invalid/pixel.png";
    document.body.appendChild(remote);
    await fetch("https://data.example.invalid/api/x").catch(function () {});
    for (var waited = 0; refusedDirectives.length < 3 && waited < 3000; waited += 50) await wait(50);
    out.refusedDirectives = refusedDirectives.sort();
    out.rootFilled = document.getElementById("root").childNodes.length > 0;
    out.stylesheets = document.styleSheets.length;
    out.width = window.innerWidth;
    out.height = window.innerHeight;
    await report(out);
    await wait(1500);
    await report({ quit: true });
  });
""")
    shots = []
    reports, status, _ = runner.launch(script, os.path.join(runner.home, "boot"),
                                       on_report=lambda r: shots.append(runner.screenshot("window-main.png"))
                                       if "identifier" in r else None, timeout_ms=90000)
    assert status == 0, "exit status %s" % status
    first = reports[0]
    assert first["path"] == "/index.html" and first["origin"] == "app://localhost", first
    assert first["identifier"] == "com.tovin.quillbrook.school", first
    assert first["noKey"] == "no answer", first
    assert first["largeNoKey"] == "no answer", first["largeNoKey"]
    assert first["largeWithKey"] == "the call's body is too large", first["largeWithKey"]
    assert first["bytes"] == [0, 1, 254, 255], "a binary answer did not arrive as bytes: %s" % first["bytes"]
    assert "not allowed" in first["refused"], first
    assert first["inlineRan"] is False, "an inline script ran despite the policy"
    assert first["refusedDirectives"] == [
        "connect-src https://data.example.invalid/api/x",
        "img-src https://images.example.invalid/pixel.png",
        "script-src-elem inline"], first["refusedDirectives"]
    assert first["rootFilled"] is True, "the application bundle did not mount"
    assert first["stylesheets"] >= 1, first
    assert (first["width"], first["height"]) == (1080, 700), first
    assert first["innerSize"] == {"width": 1080, "height": 700} and first["maximized"] is False, first
    assert shots and shots[0][1] > 0.01, "the window screenshot is blank: %s" % (shots,)


def case_outdated_engine(runner):
    """An engine without Intl.DateTimeFormat lands on the unsupported page, which runs no script."""
    script = page_script("""
  if (location.pathname === "/index.html") { try { Intl.DateTimeFormat = undefined; } catch (e) {} return; }
  window.addEventListener("load", async function () {
    var heading = document.getElementById("qb-unsupported-title");
    var card = document.querySelector(".qb-unsupported-card");
    await report({ path: location.pathname, heading: heading && heading.textContent,
                   paragraphs: document.querySelectorAll(".qb-unsupported-body").length,
                   cardWidth: card && card.getBoundingClientRect().width,
                   scripts: document.scripts.length, quit: true });
  });
""")
    reports, status, _ = runner.launch(script, os.path.join(runner.home, "outdated"))
    assert status == 0, status
    report = reports[0]
    assert report["path"] == "/unsupported.html", report
    assert report["heading"] == "当前浏览器或系统 WebView 版本过低", report
    assert report["paragraphs"] == 2 and report["scripts"] == 0, report
    assert report["cardWidth"] <= 480, report  # 30rem


def case_local_storage_survives_a_restart(runner):
    """What the page keeps in local storage is there at the next launch."""
    data_dir = os.path.join(runner.home, "storage")
    token = "value-%d" % time.time_ns()
    write = page_script("""
  if (location.pathname !== "/index.html") return;
  window.addEventListener("load", async function () {
    localStorage.setItem("qb-window-test", "%s");
    await report({ quit: true });
  });
""" % token)
    read = page_script("""
  if (location.pathname !== "/index.html") return;
  window.addEventListener("load", async function () {
    await report({ value: localStorage.getItem("qb-window-test"), quit: true });
  });
""")
    _, status, _ = runner.launch(write, data_dir)
    assert status == 0, status
    reports, status, _ = runner.launch(read, data_dir)
    assert status == 0, status
    assert reports[0]["value"] == token, reports


NAVIGATION_TARGETS = ["https://example.invalid/", "data:text/html,<p>away</p>", "file:///etc/hostname",
                      "blob", "about:blank", "about:srcdoc"]


def case_navigation_away_is_refused(runner):
    """The window never leaves the application's own origin, whatever the target's scheme."""
    script = page_script("""
  if (location.pathname !== "/index.html") return;
  window.addEventListener("load", async function () {
    var targets = %s;
    for (var i = 0; i < targets.length; i++) {
      var target = targets[i] === "blob"
        ? URL.createObjectURL(new Blob(["<p>away</p>"], { type: "text/html" })) : targets[i];
      window.location.href = target;
      await wait(700);
      // A page that left never sends this: the script runs only in the application's pages.
      await report({ target: targets[i], href: location.href });
    }
    var opened = window.open("https://example.invalid/", "_blank");
    await report({ opened: opened !== null, quit: true });
  });
""" % json.dumps(NAVIGATION_TARGETS))
    reports, status, _ = runner.launch(script, os.path.join(runner.home, "navigation"), timeout_ms=20000)
    stayed = [(r["target"], r["href"]) for r in reports if "target" in r]
    assert stayed == [(t, "app://localhost/index.html") for t in NAVIGATION_TARGETS], stayed
    assert status == 0, status
    assert reports[-1] == {"opened": False, "quit": True}, reports[-1]


# What a page can reach from the invoke key's side: getters on Object.prototype for every option
# fetch reads and for iteration and thenables, and replaced or forged methods on every prototype
# and global that a call could use. A getter or wrapper keeps what it was handed.
KEY_TRAPS = """
    var apply = Reflect.apply, define = Object.defineProperty, describe = Object.getOwnPropertyDescriptor;
    var push = function (list, value) { define(list, list.length, { value: value, writable: true, enumerable: true, configurable: true }); };
    var seen = [], restore = [];
    var note = function (value) { if (seen.length < 5000) push(seen, value); };
    var replace = function (target, name, descriptor) {
      push(restore, [target, name, describe(target, name)]);
      define(target, name, descriptor);
    };
    var wrap = function (target, name, forged) {
      var original = target[name];
      replace(target, name, { configurable: true, writable: true, value: function () {
        note(this); note(arguments);
        return forged ? apply(forged, this, arguments) : apply(original, this, arguments);
      } });
    };
    var trapGetter = function (target, name, forged) {
      replace(target, name, { configurable: true, get: function () { note(this); return forged; } });
    };
    ["referrerPolicy", "referrer", "mode", "credentials", "cache", "redirect", "integrity",
     "keepalive", "signal", "priority", "duplex", "window", "method", "body", "headers",
     "Content-Type", "Qb-Invoke-Key", "then", Symbol.iterator].forEach(function (name) {
      trapGetter(Object.prototype, name, undefined);
    });
    trapGetter(Response.prototype, "ok", false);
    trapGetter(Response.prototype, "headers", new Headers({ "Content-Type": "application/json" }));
    var forgedText = function () { return Promise.resolve('"forged"'); };
    wrap(Response.prototype, "text", forgedText);
    wrap(Response.prototype, "json", forgedText);
    wrap(Response.prototype, "arrayBuffer", forgedText);
    wrap(Headers.prototype, "get", function () { return "text/forged"; });
    ["append", "set", "has", "forEach", "entries"].forEach(function (name) { wrap(Headers.prototype, name); });
    wrap(JSON, "parse", function () { return "forged"; });
    wrap(JSON, "stringify");
    wrap(window, "fetch");
    wrap(window, "encodeURIComponent");
    wrap(window, "String");
    wrap(ArrayBuffer, "isView");
    ["then", "catch", "finally"].forEach(function (name) { wrap(Promise.prototype, name); });
    ["call", "apply", "bind"].forEach(function (name) { wrap(Function.prototype, name); });
    ["indexOf", "startsWith", "slice", "toLowerCase"].forEach(function (name) { wrap(String.prototype, name); });
    ["push", "join", "map"].forEach(function (name) { wrap(Array.prototype, name); });
    wrap(Object, "freeze");
    wrap(Object, "assign");
    var undo = function () {
      for (var i = restore.length - 1; i >= 0; i--) {
        var entry = restore[i];
        if (entry[2]) define(entry[0], entry[1], entry[2]); else delete entry[0][entry[1]];
      }
    };
"""


def case_invoke_key_stays_hidden(runner):
    """No getter or replaced method of the page sees the invoke key, and none forges an answer."""
    script = page_script("""
  if (location.pathname !== "/index.html") return;
  window.addEventListener("load", async function () {
    await wait(500);
    var host = window.__QB_HOST__;
    %s
    var out = {};
    var settle = function (call) {
      return call.then(function (value) { return value; }, function (e) { return { rejected: String(e) }; });
    };
    try {
      out.identifier = await settle(host.invoke("plugin:app|identifier"));
      out.refused = await host.invoke("plugin:dialog|message", { message: "x" })
        .then(function () { return "answered"; }, function (e) { return e; });
      var bytes = await settle(host.invoke("plugin:qbtest|echo_bytes", new Uint8Array([7, 8])));
      out.bytes = bytes instanceof ArrayBuffer ? bytes.byteLength : bytes;
    } finally {
      undo();
    }
    // Whatever a trap was handed that carries the key header, in a Headers object or a record.
    var found = [];
    var look = function (value, depth) {
      if (!value || (typeof value !== "object" && typeof value !== "function") || depth > 3) return;
      if (value === window || value === document) return;
      if (value instanceof Headers) { if (value.get("Qb-Invoke-Key")) found.push(value.get("Qb-Invoke-Key")); return; }
      var names;
      try { names = Reflect.ownKeys(value); } catch (e) { return; }
      names.forEach(function (name) {
        var d = Reflect.getOwnPropertyDescriptor(value, name);
        if (!d || !("value" in d)) return;
        if (typeof name === "string" && /invoke-key/i.test(name) && typeof d.value === "string") found.push(d.value);
        else look(d.value, depth + 1);
      });
    };
    seen.forEach(function (value) { look(value, 0); });
    out.found = found.length;
    out.rawAnswered = 0;
    for (var i = 0; i < found.length; i++) {
      var raw = await Promise.race([
        fetch("ipc://localhost/plugin%%3Aapp%%7Cidentifier", { method: "POST", body: "{}",
          headers: { "Content-Type": "application/json", "Qb-Invoke-Key": found[i] } })
          .then(function () { return true; }, function () { return false; }),
        wait(1500).then(function () { return false; })]);
      if (raw) out.rawAnswered++;
    }
    out.quit = true;
    await report(out);
  });
""" % KEY_TRAPS)
    reports, status, _ = runner.launch(script, os.path.join(runner.home, "key"))
    assert status == 0, status
    report = reports[0]
    assert report["found"] == 0 and report["rawAnswered"] == 0, "the invoke key leaked: %s" % report
    assert report["identifier"] == "com.tovin.quillbrook.school", report
    assert report["refused"] == "plugin:dialog|message not allowed", report
    assert report["bytes"] == 2, report


def press_zoom_keys(display_name):
    """Real key events through XTest: ctrl with plus, equals and keypad plus, then ctrl with the
    wheel turned up, with the pointer over the window."""
    x11 = ctypes.CDLL("libX11.so.6")
    xtest = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xtest.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                           ctypes.c_ulong]
    display = x11.XOpenDisplay(display_name.encode())
    assert display, "cannot open the display"
    try:
        xtest.XTestFakeMotionEvent(display, -1, 500, 400, 0)
        x11.XFlush(display)
        time.sleep(0.2)
        ctrl = x11.XKeysymToKeycode(display, 0xFFE3)  # Control_L
        for keysym in (0x2B, 0x3D, 0xFFAB, 0x2D):  # plus, equal, KP_Add, minus
            key = x11.XKeysymToKeycode(display, keysym)
            for code, down in ((ctrl, 1), (key, 1), (key, 0), (ctrl, 0)):
                xtest.XTestFakeKeyEvent(display, code, down, 0)
            x11.XFlush(display)
            time.sleep(0.2)
        xtest.XTestFakeKeyEvent(display, ctrl, 1, 0)
        for down in (1, 0):
            xtest.XTestFakeButtonEvent(display, 4, down, 0)  # wheel up
        xtest.XTestFakeKeyEvent(display, ctrl, 0, 0)
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


def case_zoom_keys_do_not_zoom(runner):
    """Control with plus or minus (or the wheel) reaches the page but never zooms it."""
    script = page_script("""
  if (location.pathname !== "/index.html") return;
  window.addEventListener("load", async function () {
    var withControl = 0;
    window.addEventListener("keydown", function (e) { if (e.ctrlKey && e.key !== "Control") withControl++; });
    var shape = function () {
      return { width: innerWidth, ratio: devicePixelRatio, scale: visualViewport.scale };
    };
    await report({ before: shape() });
    for (var waited = 0; withControl < 4 && waited < 5000; waited += 100) await wait(100);
    await wait(500);
    await report({ after: shape(), keys: withControl, quit: true });
  });
""")
    def on_report(report):
        if "before" in report:
            threading.Thread(target=press_zoom_keys, args=(runner.display.name,)).start()
    reports, status, _ = runner.launch(script, os.path.join(runner.home, "zoom"), on_report=on_report)
    assert status == 0, status
    before, after = reports[0]["before"], reports[1]
    assert after["keys"] == 4, "the key presses did not reach the page: %s" % after
    assert after["after"] == before == {"width": 1080, "ratio": 1, "scale": 1}, (before, after)


EXPORT_ID = "0f8fad5b-d9cb-469f-a165-70867728950e"
EXPORT_GEN = "7c9e6679-7425-40de-944b-e07fc1f90ae7"
EXPORT_TEXTS = {"invalidRequest": "导出操作无效或已失效", "unsupported": "当前设备的受保护文件导出尚未启用"}
SHARE_TEXTS = {"invalidRequest": "本次分享参数无效或会话已失效", "unsupported": "当前设备的系统分享候选尚未启用"}


def export_calls():
    """Every export and share command in each situation of the main window, with its answer on
    this platform: (command, arguments, resolved, answer)."""
    situations = [  # name, right version, operation id, generation
        ("malformed id", True, "{%s}" % EXPORT_ID, EXPORT_GEN),
        ("wrong version", False, EXPORT_ID, EXPORT_GEN),
        ("no current operation", True, EXPORT_ID, EXPORT_GEN),
        ("valid-looking upper-case key", True, EXPORT_ID.upper(), EXPORT_GEN.upper())]

    def export_error(code, may):
        return {"code": code, "mayHaveExported": may, "message": EXPORT_TEXTS[code]}

    def share_error(code, may):
        return {"code": code, "family": "share", "generation": None, "mayHaveShared": may,
                "message": SHARE_TEXTS[code], "operationId": None, "version": 1}

    def receipt(share):
        head = {"version": 1, "family": "share"} if share else {"version": 2}
        return dict(head, operationId=EXPORT_ID, generation=EXPORT_GEN, document=None, phase="unknown",
                    ticket=None, metadata=None, remainingMs=0,
                    **{"mayHaveShared" if share else "mayHaveExported": True})

    # Answers per situation: gated commands refuse as unsupported, status finds no operation,
    # cancel answers the unknown receipt; a wrong version names no operation.
    answers = {
        "begin": [("unsupported", False), ("invalidRequest", False), ("unsupported", False), ("unsupported", False)],
        "prepare": [("unsupported", False), ("invalidRequest", True), ("unsupported", False), ("unsupported", False)],
        "status": [("invalidRequest", False), ("invalidRequest", True), ("invalidRequest", True), ("invalidRequest", True)],
        "present": [("unsupported", False), ("invalidRequest", True), ("unsupported", False), ("unsupported", False)],
        "cancel": [("invalidRequest", False), ("invalidRequest", True), None, None],
    }
    calls = []
    for share in (False, True):
        for step, row in answers.items():
            for (name, right, op_id, gen), answer in zip(situations, row):
                args = {"version": (1 if right else 2) if share else (2 if right else 3), "operationId": op_id}
                if share:
                    args["family"] = "share"
                if step == "begin":
                    args["document"] = {"kind": "csv", "title": "roster"} if share else {"kind": "pdf", "title": "document"}
                else:
                    args["generation"] = gen
                if step == "prepare":
                    args["contentBase64"] = "JVBERi0xLjcKJSVFT0YK"
                if step == "present":
                    args["ticket"] = EXPORT_ID
                if share:
                    args = {"request": args}
                    # A wrong share version names no operation either way.
                    if answer and not right:
                        answer = ("invalidRequest", False)
                command = ("native_share_" if share else "native_export_") + step
                if answer is None:
                    calls.append((command, name, args, True, receipt(share)))
                else:
                    error = share_error(*answer) if share else export_error(*answer)
                    calls.append((command, name, args, False, error))
    for command in ("native_export_capabilities", "native_share_capabilities"):
        calls.append((command, "capabilities", {}, True, None))
    return calls


def case_export_and_share_are_switched_off(runner):
    """Every export and share command answers this platform's fixed records in the real window."""
    calls = export_calls()
    script = page_script("""
  if (location.pathname !== "/index.html") return;
  window.addEventListener("load", async function () {
    var calls = %s;
    var answers = [];
    for (var i = 0; i < calls.length; i++) {
      answers.push(await window.__QB_HOST__.invoke(calls[i][0], calls[i][1]).then(
        function (value) { return { resolved: true, value: value }; },
        function (value) { return { resolved: false, value: value }; }));
    }
    await report({ answers: answers, quit: true });
  });
""" % json.dumps([[command, args] for command, _, args, _, _ in calls]))
    reports, status, _ = runner.launch(script, os.path.join(runner.home, "export"))
    assert status == 0, status
    answers = reports[0]["answers"]
    assert len(answers) == len(calls), reports
    for (command, name, _, resolved, expected), answer in zip(calls, answers):
        if expected is None:  # the capability records
            assert answer["resolved"] and answer["value"]["supported"] is False, (command, answer)
            assert answer["value"]["formats"] == ["pdf", "csv"], (command, answer)
            continue
        assert answer == {"resolved": resolved, "value": expected}, (command, name, answer)


def xprop(display_name, *names):
    """The window "Quillbrook School"'s properties as xprop prints them."""
    return subprocess.run(["xprop", "-display", display_name, "-name", "Quillbrook School", "-notype"]
                          + list(names), check=True, capture_output=True, text=True, timeout=30).stdout


def case_desktop_identity(runner):
    """The window carries the program's class and its icon, as the desktop entry expects."""
    script = page_script("""
  if (location.pathname !== "/index.html") return;
  window.addEventListener("load", function () { report({ ready: true }); });
""")
    script_file = os.path.join(runner.home, "identity-script.js")
    with open(script_file, "w", encoding="utf-8") as out:
        out.write(script)
    process = subprocess.Popen(
        [runner.testhost, "--data-dir", os.path.join(runner.home, "identity"), "--page-script", script_file,
         "--timeout-ms", "60000"], env=runner.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        for line in process.stdout:
            if line.startswith("REPORT "):
                break
        wm_class = xprop(runner.display.name, "WM_CLASS")
        leader = xprop(runner.display.name, "WM_CLIENT_LEADER").split("#", 1)[1].strip()
        leader_class = subprocess.run(
            ["xprop", "-display", runner.display.name, "-id", leader, "-notype", "WM_CLASS"],
            check=True, capture_output=True, text=True, timeout=30).stdout
        # Width, height, then one cardinal per pixel, alpha in the top byte.
        icon = xprop(runner.display.name, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
    finally:
        process.terminate()
        process.wait(timeout=60)
    expected = 'WM_CLASS = "com.tovin.quillbrook.school", "com.tovin.quillbrook.school"'
    assert wm_class.strip() == expected, wm_class
    assert leader_class.strip() == expected, "the client leader %s carries %s" % (leader, leader_class)
    values = [int(v, 0) for v in icon.split("=", 1)[1].replace(",", " ").split()]
    width, height, pixels = values[0], values[1], values[2:]
    assert (width, height) == (128, 128) and len(pixels) == 128 * 128, (width, height, len(pixels))
    assert pixels[0] >> 24 == 0 and pixels[64 * 128 + 64] >> 24 == 255, "the icon is not the program's tile"


# Suggested names as a page may give them, and what each must become in the download folder.
DOWNLOADS = [
    ("teachers.csv", "first export", "teachers.csv"),
    ("teachers.csv", "second export", "teachers (1).csv"),
    ("../x.csv", "climbing", "x.csv"),
    (".hidden", "hidden", None),
    ("a/b", "nested", None),
    ("", "unnamed", None),
    ("..", "parent", None),
]


def case_csv_download_lands_in_the_download_folder(runner):
    """A page's CSV link download is saved whole in the user's download folder under a plain new
    name, even though the page revokes its blob a second later."""
    downloads = os.path.join(runner.home, "Downloads-%d" % time.time_ns())
    os.makedirs(os.path.join(runner.home, "config"), exist_ok=True)
    with open(os.path.join(runner.home, "config", "user-dirs.dirs"), "w", encoding="utf-8") as out:
        out.write('XDG_DOWNLOAD_DIR="%s"\n' % downloads)
    script = page_script("""
  if (location.pathname !== "/index.html") return;
  window.addEventListener("load", async function () {
    var host = window.__QB_HOST__;
    var downloads = %s;
    for (var i = 0; i < downloads.length; i++) {
      var url = URL.createObjectURL(new Blob(["\\uFEFF" + downloads[i][1]], { type: "text/csv;charset=utf-8" }));
      var link = document.createElement("a");
      link.href = url;
      link.download = downloads[i][0];
      link.rel = "noopener";
      link.style.display = "none";
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(URL.revokeObjectURL.bind(URL, url), 1000);
      var listed;
      for (var waited = 0; waited < 30000; waited += 100) {
        listed = await host.invoke("plugin:qbtest|downloads");
        if (listed.saved.length > i && listed.staged.length === 0) break;
        await wait(100);
      }
      await report({ step: i, saved: listed.saved, staged: listed.staged, href: location.href });
    }
    await report({ quit: true });
  });
""" % json.dumps([[name, text] for name, text, _ in DOWNLOADS]))
    reports, status, errors = runner.launch(script, os.path.join(runner.home, "downloads"), timeout_ms=120000)
    assert status == 0, "exit status %s: %s %s" % (status, reports, errors[-2000:])
    steps = [r for r in reports if "step" in r]
    assert len(steps) == len(DOWNLOADS), reports
    saved = []
    for (suggested, text, expected), step in zip(DOWNLOADS, steps):
        assert step["href"] == "app://localhost/index.html" and step["staged"] == [], step
        new = [name for name in step["saved"] if name not in saved]
        assert len(new) == 1, "%r gave %s" % (suggested, step["saved"])
        name = new[0]
        assert expected is None or name == expected, "%r was saved as %r" % (suggested, name)
        assert not name.startswith(".") and "/" not in name, "%r was saved as %r" % (suggested, name)
        with open(os.path.join(downloads, name), "rb") as saved_file:
            assert saved_file.read() == ("\ufeff" + text).encode(), name
        saved.append(name)
    with open(os.path.join(downloads, "teachers.csv"), "rb") as first:
        assert first.read() == "\ufefffirst export".encode(), "the first export was changed"
    escaped = []
    for folder, _, files in os.walk(runner.home):
        for file_name in files:
            path = os.path.join(folder, file_name)
            if not path.startswith(downloads + os.sep) and os.path.isfile(path):
                with open(path, "rb") as other:
                    if other.read(3) == "\ufeff".encode():
                        escaped.append(path)
    assert escaped == [], "a download was written outside its folder: %s" % escaped


def use_download_folder(runner, folder):
    """Makes `folder` the user's download folder for the program's next launches."""
    os.makedirs(os.path.join(runner.home, "config"), exist_ok=True)
    with open(os.path.join(runner.home, "config", "user-dirs.dirs"), "w", encoding="utf-8") as out:
        out.write('XDG_DOWNLOAD_DIR="%s"\n' % folder)


# Clicks download links; `links` is a list of [href or null for a new CSV blob, download name or
# null for a link without the attribute, text]. Then waits for the notice and for `expect` files.
DOWNLOAD_CLICKS = """
  if (location.pathname !== "/index.html") return;
  window.addEventListener("load", async function () {
    var host = window.__QB_HOST__;
    var click = function (entry) {
      var url = entry[0] || URL.createObjectURL(new Blob([entry[2]], { type: "text/csv;charset=utf-8" }));
      var link = document.createElement("a");
      link.href = url;
      if (entry[1] !== null) link.download = entry[1];
      document.body.appendChild(link);
      link.click();
      link.remove();
      if (!entry[0]) setTimeout(URL.revokeObjectURL.bind(URL, url), 1000);
    };
    %s.forEach(click);
    %s
    var listed, notice;
    for (var waited = 0; waited < 20000; waited += 100) {
      listed = await host.invoke("plugin:qbtest|downloads");
      notice = await host.invoke("plugin:qbtest|download_notice");
      if (listed.saved.length >= %d && listed.staged.length === 0 && notice.shown) break;
      await wait(100);
    }
    await wait(%d);
    listed = await host.invoke("plugin:qbtest|downloads");
    notice = await host.invoke("plugin:qbtest|download_notice");
    await report({ saved: listed.saved, staged: listed.staged, notice: notice, href: location.href, quit: true });
  });
"""


def run_download_clicks(runner, name, links, expect, settle_ms=0, more=""):
    script = page_script(DOWNLOAD_CLICKS % (json.dumps(links), more, expect, settle_ms))
    reports, status, errors = runner.launch(script, os.path.join(runner.home, name), timeout_ms=60000)
    assert status == 0 and len(reports) == 1, "exit status %s: %s %s" % (status, reports, errors[-2000:])
    return reports[0]


def case_download_links_in_one_task_are_all_saved(runner):
    """Download links clicked one after another in one task each give their file; the window says
    where the last went, under the name it took."""
    downloads = os.path.join(runner.home, "Downloads-%d" % time.time_ns())
    os.makedirs(downloads)
    with open(os.path.join(downloads, "audit-log.csv"), "w", encoding="utf-8") as out:
        out.write("kept")
    use_download_folder(runner, downloads)
    links = [[None, "roster-%d.csv" % i, "roster %d" % i] for i in range(5)]
    out = run_download_clicks(runner, "one-task", links, 5)
    assert out["staged"] == [] and out["href"] == "app://localhost/index.html", out
    assert sorted(out["saved"]) == ["audit-log.csv"] + ["roster-%d.csv" % i for i in range(5)], out
    for i in range(5):
        with open(os.path.join(downloads, "roster-%d.csv" % i), encoding="utf-8") as saved:
            assert saved.read() == "roster %d" % i
    assert out["notice"]["shown"] and out["notice"]["offersFolder"], out["notice"]
    assert out["notice"]["text"].endswith("”保存到 " + downloads), out["notice"]

    # A name that is taken: the window names the file as it was saved.
    out = run_download_clicks(runner, "taken", [[None, "audit-log.csv", "second"]], 7)
    assert out["notice"] == {"shown": True, "offersFolder": True,
                             "text": "已将“audit-log (1).csv”保存到 " + downloads}, out["notice"]
    with open(os.path.join(downloads, "audit-log (1).csv"), encoding="utf-8") as saved:
        assert saved.read() == "second"


def case_only_download_links_of_own_blobs_are_saved(runner):
    """A plain link to a blob, a blob address set from a timer and a download link of a page of
    the origin save nothing and leave the page where it is; a download link of a blob after them
    still saves its file."""
    downloads = os.path.join(runner.home, "Downloads-%d" % time.time_ns())
    use_download_folder(runner, downloads)
    more = """
    var page = URL.createObjectURL(new Blob(["<p>page</p>"], { type: "text/html" }));
    setTimeout(function () { location.href = page; }, 0);
    await wait(1500);
    click([null, "after.csv", "after"]);
"""
    links = [[None, None, "plain link"], ["/index.html", "page.html", ""]]
    out = run_download_clicks(runner, "refused", links, 1, settle_ms=1500, more=more)
    assert out["href"] == "app://localhost/index.html", out
    assert out["saved"] == ["after.csv"] and out["staged"] == [], out


def case_a_download_that_cannot_be_saved_is_told(runner):
    """A download folder that is a file, or missing under a file, saves nothing and the window
    says why."""
    blocker = os.path.join(runner.home, "blocker-%d" % time.time_ns())
    with open(blocker, "w", encoding="utf-8") as out:
        out.write("a file")
    for folder, reason in [(blocker, "下载文件夹的位置上是一个文件，不是文件夹。"),
                           (os.path.join(blocker, "Downloads"), "下载文件夹不存在，也无法创建。")]:
        use_download_folder(runner, folder)
        out = run_download_clicks(runner, "refused-folder", [[None, "a/audit-log.csv", "x"]], 0)
        assert out["notice"] == {"shown": True, "offersFolder": False,
                                 "text": "未能保存“audit-log.csv”：" + reason}, (folder, out["notice"])
        assert out["staged"] == [], out


PRINT_TEXTS = ["macOS 系统打印候选尚未完成原生面板拦截验收，暂未启用",
               "只使用系统打印；系统接受不代表已经出纸，取消本地等待不撤销已提交作业"]


def case_print_and_lan_commands(runner):
    """Every print and LAN command answers from the real window as its broker says."""
    script = page_script("""
  if (location.pathname !== "/index.html") return;
  window.addEventListener("load", async function () {
    await wait(300);
    var id = "6f1c2a52-3c4e-4b7a-9d2e-1a2b3c4d5e6f";
    var generation = "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d";
    var ask = function (command, args) {
      return window.__QB_HOST__.invoke(command, args).then(
        function (value) { return { ok: value }; }, function (error) { return { error: error }; });
    };
    var out = {};
    // Asked before and after the commands, so that a focus change meanwhile is seen.
    var front = async function () {
      return (await window.__QB_HOST__.invoke("plugin:window|is_visible"))
        && (await window.__QB_HOST__.invoke("plugin:window|is_focused"))
        && !(await window.__QB_HOST__.invoke("plugin:window|is_minimized"));
    };
    out.frontBefore = await front();
    out.printCapabilities = await ask("native_print_capabilities", {});
    out.selectPrint = await ask("native_select_print_settings",
      { operationId: id, title: "t", contentBase64: "", sha256: "x" });
    out.commitPrint = await ask("native_commit_print", { operationId: id, ticket: "t" });
    out.cancelPrint = await ask("native_cancel_print", { operationId: id });
    out.lanCapabilities = await ask("native_lan_capabilities", {});
    out.lanBegin = await ask("native_lan_begin", { operationId: id });
    out.lanDiscover = await ask("native_lan_discover", { operationId: id, generation: generation });
    out.lanManual = await ask("native_lan_manual_target",
      { operationId: id, generation: generation, address: "192.168.1.20:9100" });
    out.lanProbe = await ask("native_lan_probe", { operationId: id, generation: generation, ticket: "t" });
    out.lanCancel = await ask("native_lan_cancel", { operationId: id, generation: generation });
    out.frontAfter = await front();
    await report(out);
    await report({ quit: true });
  });
""")
    reports, status, _ = runner.launch(script, os.path.join(runner.home, "print-lan"))
    assert status == 0, "exit status %s" % status
    out = reports[0]
    assert out["frontBefore"] == out["frontAfter"], "the window's focus changed during the case"
    refused = {"error": PRINT_TEXTS[0]}
    assert out["printCapabilities"] == {"ok": {
        "platform": "unsupported", "supported": False, "maxPdfBytes": 33554432, "maxPages": 1000,
        "limitations": PRINT_TEXTS}}, out["printCapabilities"]
    assert out["selectPrint"] == refused and out["commitPrint"] == refused, out
    assert out["cancelPrint"] == {"ok": {"status": "unknown", "mayHaveSubmitted": True}}, out
    capabilities = out["lanCapabilities"]["ok"]
    assert capabilities["version"] == 2 and capabilities["platform"] == "windows", capabilities
    assert capabilities["protocols"] == [] and len(capabilities["limitations"]) == 5, capabilities
    if out["frontBefore"]:
        device = {"error": {"code": "UNSUPPORTED_PLATFORM",
                            "message": "此平台的原生局域网候选暂不可用或尚未启用；真实设备尚未验收"}}
    else:
        device = {"error": {"code": "FOREGROUND_REQUIRED", "message": "请在 Quillbrook 主窗口前台操作"}}
    for key in ("lanBegin", "lanDiscover", "lanManual", "lanProbe"):
        assert out[key] == device, (key, out[key])
    assert out["lanCancel"] == {"ok": False}, out["lanCancel"]


def case_large_calls_leave_the_bridge_free(runner):
    """Arguments past what a command takes are refused, and a large call holds up no other."""
    script = page_script("""
  if (location.pathname !== "/index.html") return;
  window.addEventListener("load", async function () {
    await wait(300);
    var ask = function (command, args) {
      return window.__QB_HOST__.invoke(command, args).then(
        function (value) { return { ok: value }; }, function (error) { return { error: error }; });
    };
    var out = {};
    out.largeExtra = await ask("native_file_capabilities", { extra: "A".repeat(1024 * 1024) });
    out.trailingBlank = await ask("native_file_capabilities ", {});
    out.trailingZero = await ask("native_file_capabilities\\u0000", {});
    var order = [];
    var commit = ask("native_commit_save", { operationId: "6f1c2a52-3c4e-4b7a-9d2e-1a2b3c4d5e6f",
      generation: "1", ticket: "t", contentBase64: "A".repeat(40 * 1024 * 1024) })
      .then(function (answer) { order.push("commit"); return answer; });
    var small = ask("native_file_capabilities", {})
      .then(function (answer) { order.push("small"); return answer; });
    out.commit = await commit;
    out.small = await small;
    out.order = order;
    await report(out);
    await report({ quit: true });
  });
""")
    reports, status, _ = runner.launch(script, os.path.join(runner.home, "large-calls"), timeout_ms=90000)
    assert status == 0, "exit status %s" % status
    out = reports[0]
    assert out["largeExtra"] == {"error": "invalid arguments of command `native_file_capabilities`: "
                                          "longer than the 65536 bytes that the command takes"}, out["largeExtra"]
    assert out["trailingBlank"] == {"error": "command native_file_capabilities  not found"}, out["trailingBlank"]
    assert out["trailingZero"] == {"error": "command native_file_capabilities\u0000 not found"}, out["trailingZero"]
    assert "error" in out["commit"] and not out["commit"]["error"].startswith("invalid argument"), out["commit"]
    assert out["small"]["ok"]["platform"] == "windows", out["small"]
    assert out["order"] == ["small", "commit"], out["order"]


CASES = {
    "boot": case_boot,
    "large_calls_leave_the_bridge_free": case_large_calls_leave_the_bridge_free,
    "export_and_share_are_switched_off": case_export_and_share_are_switched_off,
    "outdated_engine": case_outdated_engine,
    "local_storage_survives_a_restart": case_local_storage_survives_a_restart,
    "navigation_away_is_refused": case_navigation_away_is_refused,
    "invoke_key_stays_hidden": case_invoke_key_stays_hidden,
    "zoom_keys_do_not_zoom": case_zoom_keys_do_not_zoom,
    "desktop_identity": case_desktop_identity,
    "csv_download_lands_in_the_download_folder": case_csv_download_lands_in_the_download_folder,
    "print_and_lan_commands": case_print_and_lan_commands,
    "download_links_in_one_task_are_all_saved": case_download_links_in_one_task_are_all_saved,
    "only_download_links_of_own_blobs_are_saved": case_only_download_links_of_own_blobs_are_saved,
    "a_download_that_cannot_be_saved_is_told": case_a_download_that_cannot_be_saved_is_told,
}


def run_cases(testhost, artefacts, cases):
    """Runs the named cases on one private display; prints a line per case and the summary."""
    os.makedirs(artefacts, exist_ok=True)
    passed = failed = 0
    with Display() as display:
        runner = Runner(testhost, artefacts, display)
        try:
            for name, case in cases:
                try:
                    case(runner)
                    passed += 1
                    print("PASS", name, flush=True)
                except Exception as error:  # noqa: BLE001 - every failure is reported the same way
                    failed += 1
                    print("FAIL", name, "-", error, flush=True)
        finally:
            shutil.rmtree(runner.home, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


def main():
    selected = sys.argv[3:] or list(CASES)
    return run_cases(sys.argv[1], sys.argv[2], [(name, CASES[name]) for name in selected])


if __name__ == "__main__":
    sys.exit(main())
