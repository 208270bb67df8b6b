#!/usr/bin/env python3
"""In-host tests: the test build of the program, compiled against the fake school service on
loopback over HTTPS, in a real WebKitGTK window under Xvfb, with the real vault on the Secret
Service of the private D-Bus session that scripts/with-keyring.sh provides.

    inhost_tests.py <testhost> <artefacts folder>
"""

import os
import sys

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


def main():
    return run_cases(sys.argv[1], sys.argv[2], [
        ("session_survives_a_restart_until_sign_out", case_session_survives_a_restart_until_sign_out),
    ])


if __name__ == "__main__":
    sys.exit(main())
