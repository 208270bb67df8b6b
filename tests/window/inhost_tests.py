#!/usr/bin/env python3
"""In-host tests: the test build of the program, compiled against the fake school service on
loopback over HTTPS, in a real WebKitGTK window under Xvfb, with the real vault on the Secret
Service of the private D-Bus session that scripts/with-keyring.sh provides.

    inhost_tests.py <testhost> <artefacts folder>
"""

import json
import os
import re
import ssl
import subprocess
import sys
import urllib.request

from accessible_window import (PAGE_TURNS, AccessibilityBus, Keyboard, Tree, accessible_env, go, index_path,
                               locale_of, resize_window, text_of)
from window_tests import page_script, run_cases

HELPERS = """
  var byId = function (id) { return document.querySelector('[data-ui-id="' + id + '"]'); };
  var until = async function (find, ms) {
    var end = Date.now() + ms;
    while (Date.now() < end) { var found = find(); if (found) return found; await wait(100); }
    return null;
  };
  var type = function (element, text) {
    var setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(element), "value").set;
    setter.call(element, text);
    element.dispatchEvent(new Event("input", { bubbles: true }));
  };
  // What the window shows once the session is settled: the shell, or the sign-in form ready for
  // input and still there three seconds later (the form shows while a restore is under way).
  var settled = async function () {
    var formSince = null;
    var found = await until(function () {
      if (byId("core.shell.nav")) return "shell";
      var submit = byId("core.auth.submit");
      if (!submit || submit.disabled) { formSince = null; return null; }
      formSince = formSince || Date.now();
      return Date.now() - formSince >= 3000 ? "sign-in" : null;
    }, 30000);
    return found;
  };
  if (location.pathname !== "/index.html") return;
"""


def script(body):
    return page_script(HELPERS + body)


SIGN_IN = script("""
  window.addEventListener("load", async function () {
    var first = await settled();
    if (first !== "sign-in") { await report({ error: "expected the sign-in form, saw " + first, quit: true }); return; }
    type(byId("core.auth.account"), "admin");
    type(byId("core.auth.password"), "quillbrook-demo");
    byId("core.auth.submit").click();
    var shell = await until(function () { return byId("core.shell.nav"); }, 20000);
    await wait(1500);  // the vault's save runs after the shell shows
    await report({ shown: shell ? "shell" : "sign-in", text: shell ? "" : document.body.innerText.slice(0, 400), quit: true });
  });
""")

RESTORE_THEN_SIGN_OUT = script("""
  window.addEventListener("load", async function () {
    var first = await settled();
    await report({ shown: first });
    if (first !== "shell") { await report({ quit: true }); return; }
    location.hash = "#/account";
    var button = await until(function () { return byId("sch.account.signOut"); }, 10000);
    if (!button) { await report({ error: "no sign-out button", quit: true }); return; }
    button.click();
    var form = await until(function () { return byId("core.auth.account"); }, 15000);
    await wait(1000);
    await report({ signedOut: form !== null, quit: true });
  });
""")

AFTER_SIGN_OUT = script("""
  window.addEventListener("load", async function () {
    await report({ shown: await settled(), quit: true });
  });
""")


def case_session_survives_a_restart_until_sign_out(runner):
    data_dir = os.path.join(runner.home, "session")
    reports, status, _ = runner.launch(SIGN_IN, data_dir)
    assert status == 0, status
    assert reports[-1].get("shown") == "shell", reports

    shots = []
    reports, status, _ = runner.launch(
        RESTORE_THEN_SIGN_OUT, data_dir,
        on_report=lambda r: shots.append(runner.screenshot("inhost-restored-shell.png")) if r.get("shown") else None)
    assert status == 0, status
    assert reports[0].get("shown") == "shell", "the session was not restored: %s" % reports
    assert reports[-1].get("signedOut") is True, reports
    assert shots and shots[0][1] > 0.01, "blank window"

    reports, status, _ = runner.launch(AFTER_SIGN_OUT, data_dir)
    assert status == 0, status
    assert reports[-1].get("shown") == "sign-in", "a signed-out session came back: %s" % reports
    runner.screenshot("inhost-signed-out.png")


def reset_service():
    """Puts the fake service back to its demo data, so that a case finds what it expects."""
    origin, ca = os.environ.get("QB_INHOST_SERVICE"), os.environ.get("QB_INHOST_CA")
    assert origin and ca, "run through tests/window/run-inhost.sh, which starts the fake service"
    context = ssl.create_default_context(cafile=ca)
    request = urllib.request.Request(origin + "/__control/reset", data=b"{}", method="POST",
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, context=context, timeout=30) as answer:
        assert answer.status == 200, answer.status


def launch_accessible(runner, body, on_step, name, timeout_ms=150000):
    """Runs the program with the accessibility bridge on; `on_step(report, downloads)` runs at each
    of the page's turns, after which the page goes on. Returns the reports."""
    reset_service()
    env, downloads = accessible_env(runner.env(), runner.home)
    script_file = os.path.join(runner.home, "%s-script.js" % name)
    with open(script_file, "w", encoding="utf-8") as out:
        out.write(script(PAGE_TURNS + body))
    reports = []
    with AccessibilityBus(env):
        process = subprocess.Popen(
            [runner.testhost, "--data-dir", os.path.join(runner.home, name), "--page-script", script_file,
             "--timeout-ms", str(timeout_ms)], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            for line in process.stdout:
                if not line.startswith("REPORT "):
                    continue
                report = json.loads(line[len("REPORT "):])
                reports.append(report)
                if "error" in report:
                    raise AssertionError("the page failed: %s" % report)
                if "step" in report:
                    on_step(report, downloads)
                    go(downloads, report["step"])
        finally:
            process.terminate()
            process.wait(timeout=60)
    return reports


def object_path(node):
    """The object's own name on the bus: the same object keeps it while the page runs."""
    return getattr(node, "path", None) or index_path(node)


def text_language_at(node, needle):
    """The language the text interface gives for the first character of `needle` in `node`."""
    text = text_of(node)
    at = text.index(needle)
    attributes = node.queryText().getAttributeRun(at, True)[0]
    languages = [item.split(":", 1)[1] for item in attributes if item.startswith("language:")]
    return languages[0] if languages else None


ENGLISH_TOUR = """
  localStorage.setItem("quillbrook.locale", "en");
  window.addEventListener("load", async function () {
    try {
      await signIn();
      await show("#/overview", "sch.overview.figures");
      await wait(800);
      await turn("overview");
      await show("#/operations/devices", "sch.operations.deviceList");
      await wait(800);
      await turn("devices-before");
      byId("sch.operations.testDevice.dev-printer-1").click();
      await until(function () { return byId("sch.operations.notice").textContent !== "" ? true : null; }, 10000);
      await wait(800);
      await turn("devices-after");
      await show("#/messages", "sch.messages.list");
      await wait(800);
      await turn("messages-before");
      var mark = document.querySelectorAll('[data-ui-id="sch.messages.markRead"]');
      mark[0].focus();
      mark[0].click();
      await until(function () { return byId("sch.messages.notice").textContent !== "" ? true : null; }, 10000);
      await wait(800);
      var active = document.activeElement;
      await turn("messages-after", { focused: active && active.getAttribute("data-ui-id"),
        focusedRow: active && active.closest("li") ? active.closest("li").getAttribute("data-message-id") : null });
      await report({ quit: true });
    } catch (e) { await report({ error: String(e), quit: true }); }
  });
"""


def case_accessible_tree_in_english(runner):
    """What a screen reader meets in the English interface: the overview's figures with their
    labels, badges apart from row names, the operations screens' Chinese marked as Chinese, live
    regions there before their text, and focus kept after the focused control goes."""
    seen = {}

    def on_step(report, _downloads):
        tree = Tree()
        step = report["step"]
        if step == "overview":
            figures = tree.one("description list")
            terms = [text_of(node) for node in tree.find("description term", root=figures)]
            values = [text_of(node) for node in tree.find("description value", root=figures)]
            seen["terms"], seen["values"] = terms, values
            seen["alertNames"] = [node.name for node in tree.find("push button") if "·" in node.name]
            runner.screenshot("inhost-overview-en.png")
        elif step in ("devices-before", "devices-after", "messages-before", "messages-after"):
            regions = tree.find("status bar")
            seen[step] = [(text_of(node), locale_of(node), object_path(node)) for node in regions]
            seen[step + "-alerts"] = [text_of(node) for node in tree.find("notification")]
            if step == "devices-before":
                seen["chips"] = locale_of(tree.one("panel", name="教务分区"))
                seen["screenHeading"] = locale_of(tree.one("heading", name="Operations"))
                seen["panelHeading"] = locale_of(tree.one("heading", name="校级设备"))
                row = [node for node in tree.find("list item") if "HP LaserJet" in node.name][0]
                seen["rowName"] = text_language_at(row, "HP LaserJet")
                seen["offline"] = [locale_of(node) for node in tree.find("section", text="Offline")]
                runner.screenshot("inhost-devices-en.png")
            if step == "messages-after":
                seen["focus"] = report

    reports = launch_accessible(runner, ENGLISH_TOUR, on_step, "tour-en")
    assert reports and reports[-1].get("quit"), reports
    # The four headline figures, each value after its label.
    assert seen["terms"] == ["Students", "Classes", "Today's submission rate", "Awaiting approval"], seen
    assert len(seen["values"]) == 4 and all(value.strip() for value in seen["values"]), seen["values"]
    # A badge's words never run into the row's name.
    assert seen["alertNames"], seen
    for name in seen["alertNames"]:
        assert not re.search(r"[^\s,](Pending approval|Needs attention)", name), name
    # The fixed Chinese texts say they are Chinese; the interface's own texts say they are English.
    assert (seen["chips"], seen["panelHeading"], seen["rowName"]) == ("zh-CN", "zh-CN", "zh-CN"), seen
    assert seen["screenHeading"] == "en" and seen["offline"] == ["en"], seen
    # The notice region is there, empty, before the action; the same region then holds the notice.
    before, after = seen["devices-before"], seen["devices-after"]
    assert len(before) == 1 and before[0][0] == "" and before[0][1] == "zh-CN", before
    assert len(after) == 1 and after[0][0] == "HP LaserJet M406 连接正常" and after[0][2] == before[0][2], after
    assert seen["devices-before-alerts"] == [""], seen
    # The read receipt's region likewise; focus moves to the next message's button.
    before, after = seen["messages-before"], seen["messages-after"]
    assert len(before) == 1 and before[0][0] == "", before
    assert len(after) == 1 and after[0][0] == "Read receipt recorded" and after[0][2] == before[0][2], after
    focus = seen["focus"]
    assert focus["focused"] == "sch.messages.markRead" and focus["focusedRow"] is not None, focus


DIALOG_KEYS = """
  window.addEventListener("load", async function () {
    try {
      await signIn();
      var dialogs = [
        ["#/operations/devices", "sch.operations.removeDevice.dev-printer-1", "sch.operations.confirmRemoveDevice"],
        ["#/operations/org", "sch.org.class.c7-1", "sch.org.classDialog"],
        ["#/operations/teachers", "sch.teachers.approve.t-sun", "sch.teachers.reviewSheet"],
      ];
      for (var i = 0; i < dialogs.length; i++) {
        var opener = await show(dialogs[i][0], dialogs[i][1]);
        await wait(800);
        opener.click();
        var dialog = await until(function () { return byId(dialogs[i][2]); }, 10000);
        await wait(800);
        var outside = 0, tabs = 0, unidentified = 0;
        var onFocus = function (event) { if (!dialog.contains(event.target)) outside++; };
        var onKey = function (event) {
          if (event.code === "Tab") tabs++;
          if (event.code === "Tab" && event.key === "Unidentified") unidentified++;
        };
        document.addEventListener("focusin", onFocus, true);
        document.addEventListener("keydown", onKey, true);
        await turn("open-" + i);
        document.removeEventListener("focusin", onFocus, true);
        document.removeEventListener("keydown", onKey, true);
        var inside = dialog.contains(document.activeElement);
        await turn("done-" + i, { dialog: dialogs[i][2], outside: outside, tabs: tabs, unidentified: unidentified,
                                  inside: inside });
        dialog.querySelector(".vq-dialog-close").click();
        await wait(500);
      }
      await report({ quit: true });
    } catch (e) { await report({ error: String(e), quit: true }); }
  });
"""


def case_tab_and_shift_tab_stay_in_dialogs(runner):
    """Real Tab and Shift+Tab presses never leave a confirmation, the class dialog or the review
    sheet for the page behind (WebKitGTK reports Shift+Tab with the key "Unidentified")."""
    done = []

    def on_step(report, _downloads):
        if report["step"].startswith("open-"):
            keyboard = Keyboard(runner.display.name)
            try:
                for _ in range(8):
                    keyboard.press(Keyboard.TAB, shift=True)
                for _ in range(8):
                    keyboard.press(Keyboard.TAB)
            finally:
                keyboard.close()
            runner.screenshot("inhost-dialog-%s.png" % report["step"])
        else:
            done.append(report)

    reports = launch_accessible(runner, DIALOG_KEYS, on_step, "dialog-keys")
    assert reports and reports[-1].get("quit"), reports
    assert len(done) == 3, done
    for report in done:
        assert report["tabs"] == 16 and report["unidentified"] >= 1, report
        assert report["outside"] == 0 and report["inside"] is True, report


ARABIC_TOUR = """
  localStorage.setItem("quillbrook.locale", "ar");
  window.addEventListener("load", async function () {
    try {
      await signIn();
      await show("#/overview", "sch.overview.figures");
      await wait(800);
      var gaps = Array.from(document.querySelectorAll('[data-ui-id="sch.overview.figures"] > div')).map(function (figure) {
        var term = figure.querySelector("dt").getBoundingClientRect();
        var value = figure.querySelector("dd .vq-score").getBoundingClientRect();
        return Math.round(term.right - value.right);
      });
      await turn("overview", { gaps: gaps });
      await show("#/messages", "sch.messages.list");
      await wait(800);
      var stamp = document.querySelector('[data-ui-id="sch.messages.list"] li bdi');
      var forced = stamp ? stamp.closest('[dir="ltr"]') : null;
      await turn("messages", { tag: stamp && stamp.tagName, direction: stamp && getComputedStyle(stamp).direction,
                               forced: forced !== null });
      await show("#/operations", "sch.operations.agentList");
      await wait(800);
      var line = document.querySelector('[data-ui-id="sch.operations.agent.agent-admin"] .vq-hairline-subtitle');
      var date = line.querySelector("bdi");
      await turn("agents", { tag: date && date.tagName, direction: date && getComputedStyle(date).direction,
                             forced: line.querySelector('[dir="ltr"], .vq-ts') !== null });
      await report({ quit: true });
    } catch (e) { await report({ error: String(e), quit: true }); }
  });
"""


def case_arabic_dates_and_figures(runner):
    """In Arabic a date keeps its own right-to-left order inside a subtitle, and a figure's value
    sits under its label."""
    steps = {}

    def on_step(report, _downloads):
        steps[report["step"]] = report
        runner.screenshot("inhost-%s-ar.png" % report["step"])

    reports = launch_accessible(runner, ARABIC_TOUR, on_step, "tour-ar")
    assert reports and reports[-1].get("quit"), reports
    assert steps["overview"]["gaps"] and all(abs(gap) <= 1 for gap in steps["overview"]["gaps"]), steps["overview"]
    for step in ("messages", "agents"):
        report = steps[step]
        assert report["tag"] == "BDI" and report["direction"] == "rtl" and report["forced"] is False, report


def main():
    cases = [
        ("session_survives_a_restart_until_sign_out", case_session_survives_a_restart_until_sign_out),
        ("accessible_tree_in_english", case_accessible_tree_in_english),
        ("tab_and_shift_tab_stay_in_dialogs", case_tab_and_shift_tab_stay_in_dialogs),
        ("arabic_dates_and_figures", case_arabic_dates_and_figures),
    ]
    selected = sys.argv[3:]
    return run_cases(sys.argv[1], sys.argv[2], [case for case in cases if not selected or case[0] in selected])


if __name__ == "__main__":
    sys.exit(main())
