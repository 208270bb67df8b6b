#!/usr/bin/env python3
"""List tests: the school's lists in the test build of the program, in a real WebKitGTK window
under Xvfb, against the fake school service's large school. Every list screen is grown and
shrunk, scrolled and redrawn in the other theme and language; at each step every row on screen
must have its text drawn in the window's own pixels. The accessibility tree, read over AT-SPI on
the session's own accessibility bus, must name every row and button, on screen or not.

    list_tests.py <testhost> <artefacts folder>
"""

import ctypes
import os
import subprocess
import sys

from accessible_window import AccessibilityBus
from inhost_tests import script
from window_tests import run_cases

# Where each list lives; the first size is the window's own at start.
SCREENS = [
    ("devices", "#/operations/devices", "sch.operations.deviceList"),
    ("agents", "#/operations", "sch.operations.agentList"),
    ("classes", "#/operations/org", "sch.org.classList"),
    ("teachers", "#/operations/teachers", "sch.teachers.list"),
    ("students", "#/operations/students", "sch.students.list"),
    ("governance", "#/operations/governance", "sch.governance.auditList"),
    ("teaching", "#/teaching", "sch.teaching.classList"),
]
SIZES = [(800, 500), (1280, 800), (800, 500), (1000, 700)]
ACCESSIBLE_SCREENS = ("devices", "teachers", "students")

LISTS = script("""
  var screens = %s, sizes = %s, accessible = %s;
  var frames = function () {
    return new Promise(function (r) { requestAnimationFrame(function () { requestAnimationFrame(r); }); });
  };
  // The rows of a list wholly on screen (below the top bar, above a bottom bar), with where
  // their title and subtitle are drawn; a part with text and no box was not laid out at all.
  var visibleRows = function (list) {
    var bar = document.querySelector(".vq-topbar"), nav = document.querySelector(".vq-bottom-nav");
    var top = bar ? bar.getBoundingClientRect().bottom : 0;
    var navBox = nav ? nav.getBoundingClientRect() : null;
    var bottom = navBox && navBox.height > 0 && navBox.top > innerHeight / 2 ? navBox.top : innerHeight;
    var rows = [];
    Array.prototype.forEach.call(list.children, function (row) {
      var box = row.getBoundingClientRect();
      if (box.top < top || box.bottom > bottom || box.height === 0) return;
      var parts = [];
      row.querySelectorAll(".vq-hairline-title, .vq-hairline-subtitle").forEach(function (part) {
        var r = part.getBoundingClientRect();
        if (part.textContent.trim() !== "")
          parts.push({ text: part.textContent.trim(), x: r.left, y: r.top, w: r.width, h: r.height });
      });
      rows.push({ parts: parts });
    });
    return rows;
  };
  var wanted = null;
  var sizeIs = function (size) { return innerWidth === size[0] && innerHeight === size[1]; };
  var step = async function (screen, label, list) {
    await frames();
    await wait(400);
    var at = await window.__QB_HOST__.invoke("plugin:window|inner_position");
    var down = scrollY + innerHeight < document.documentElement.scrollHeight - 100;
    await report({ screen: screen[0], step: label, at: at, rows: visibleRows(list), down: down,
                   theme: document.documentElement.getAttribute("data-theme"),
                   language: byId("core.shell.languageSelect").value, wanted: wanted,
                   listed: list.children.length, width: innerWidth, height: innerHeight });
  };
  window.addEventListener("load", async function () {
    var first = await settled();
    if (first === "sign-in") {
      type(byId("core.auth.account"), "admin");
      type(byId("core.auth.password"), "quillbrook-demo");
      byId("core.auth.submit").click();
      await until(function () { return byId("core.shell.nav"); }, 20000);
    }
    for (var s = 0; s < screens.length; s++) {
      var screen = screens[s];
      location.hash = screen[1];
      var list = await until(function () {
        var found = byId(screen[2]);
        return found && found.children.length > 0 ? found : null;
      }, 30000);
      if (!list) { await report({ error: "no rows on " + screen[0], quit: true }); return; }
      if (accessible.indexOf(screen[0]) >= 0) {
        // The runner reads the accessibility tree, then moves the window to the first size.
        await frames();
        await report({ screen: screen[0], accessible: list.children.length,
                       buttons: list.querySelectorAll("button").length });
      }
      // Each step waits for the runner's move: a new size, or a scroll with the wheel.
      for (var k = 0; k < sizes.length; k++) {
        if (!await until(function () { return sizeIs(sizes[k]); }, 10000)) {
          await report({ error: "the window did not become " + sizes[k] + " on " + screen[0], quit: true });
          return;
        }
        if (k === 0) list.scrollIntoView();
        await step(screen, "size " + k, list);
        if (k === 1) {
          var from = scrollY;
          await until(function () { return scrollY !== from; }, 10000);
          await wait(600);
          await step(screen, "scrolled", list);
        }
      }
      // The runner's screenshot of the last step is taken before the screen changes.
      await until(function () { return sizeIs(sizes[0]); }, 10000);
    }
    // The other theme, then the other language, each drawn after a resize.
    location.hash = "#/operations/students";
    var students = await until(function () { return byId("sch.students.list"); }, 30000);
    await until(function () { return sizeIs(sizes[0]); }, 10000);
    students.scrollIntoView();
    for (var turns = 0; turns < 3 && document.documentElement.getAttribute("data-theme") !== "dark"; turns++) {
      byId("core.shell.themeToggle").click();
      await frames();
    }
    await step(["students"], "theme", students);
    await until(function () { return sizeIs(sizes[1]); }, 10000);
    var language = byId("core.shell.languageSelect");
    wanted = language.value === "zh" ? "en" : "zh";
    language.value = wanted;
    language.dispatchEvent(new Event("change", { bubbles: true }));
    await step(["students"], "language", students);
    await until(function () { return sizeIs(sizes[0]); }, 10000);
    await report({ done: true, quit: true });
  });
""" % (str([list(s) for s in SCREENS]).replace("'", '"'), str([list(s) for s in SIZES]),
       str(list(ACCESSIBLE_SCREENS)).replace("'", '"')))


class X11:
    """Just enough of Xlib to find the program's window, resize it as a window manager would and
    turn the mouse wheel over it."""

    def __init__(self, display_name):
        self.lib = ctypes.CDLL("libX11.so.6")
        self.xtest = ctypes.CDLL("libXtst.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XMoveResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                               ctypes.c_uint, ctypes.c_uint]
        self.lib.XFlush.argtypes = [ctypes.c_void_p]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtest.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                    ctypes.c_ulong]
        self.display = self.lib.XOpenDisplay(display_name.encode())
        assert self.display, "cannot open the display"
        self.name = display_name

    def toplevel(self):
        """The program's one top-level window."""
        listing = subprocess.run(["xwininfo", "-display", self.name, "-root", "-children"],
                                 check=True, capture_output=True, text=True).stdout
        for line in listing.splitlines():
            line = line.strip()
            if line.startswith("0x") and "Quillbrook" in line:
                return int(line.split()[0], 16)
        raise AssertionError("no program window: %s" % listing)

    def resize(self, width, height):
        self.lib.XMoveResizeWindow(self.display, self.toplevel(), 0, 0, width, height)
        self.lib.XFlush(self.display)

    def wheel(self, clicks):
        """Turns the wheel down (positive clicks) or up over the window's content."""
        self.xtest.XTestFakeMotionEvent(self.display, -1, 500, 400, 0)
        for _ in range(abs(clicks)):
            for down in (1, 0):
                self.xtest.XTestFakeButtonEvent(self.display, 5 if clicks > 0 else 4, down, 0)
        self.lib.XFlush(self.display)

    def close(self):
        self.lib.XCloseDisplay(self.display)


def grey_pixels(shot):
    """The screenshot as one grey byte a pixel, with its width."""
    width, height = (int(v) for v in subprocess.run(
        ["identify", "-format", "%w %h", shot], check=True, capture_output=True, text=True).stdout.split())
    pixels = subprocess.run(["convert", shot, "-colorspace", "Gray", "-depth", "8", "gray:-"],
                            check=True, capture_output=True).stdout
    assert len(pixels) == width * height, (len(pixels), width, height)
    return pixels, width


def blank_parts(shot, report):
    """The row parts on screen whose box in the window's pixels holds no drawn text: too few
    pixels stand out from the box's background."""
    pixels, width = grey_pixels(shot)
    offset_x, offset_y = report["at"]["x"], report["at"]["y"]
    blank = []
    for row in report["rows"]:
        for part in row["parts"]:
            if part["w"] < 1 or part["h"] < 1:
                blank.append(part["text"])
                continue
            x0, y0 = int(part["x"] + offset_x), int(part["y"] + offset_y)
            x1, y1 = x0 + max(1, int(part["w"])), y0 + max(1, int(part["h"]))
            values = [pixels[y * width + x] for y in range(y0, y1) for x in range(x0, x1)]
            background = max(set(values), key=values.count)
            ink = sum(1 for value in values if abs(value - background) > 40)
            if ink < max(3, len(values) // 200):
                blank.append(part["text"])
    return blank


def accessible_rows():
    """Every list item and push button of the program's document, with its accessible name or,
    for an item without one, the text of its parts."""
    import pyatspi  # the session's accessibility bus is up by now

    def text_of(node, depth=0):
        if depth > 6:
            return ""
        pieces = []
        try:
            iface = node.queryText()
            pieces.append(iface.getText(0, -1))
        except NotImplementedError:
            pass
        for index in range(node.childCount):
            child = node.getChildAtIndex(index)
            if child is not None:
                pieces.append(text_of(child, depth + 1))
        return "".join(pieces).replace("\ufffc", "").strip()

    items, buttons = [], []

    def walk(node, depth=0):
        if node is None or depth > 60:
            return
        role = node.getRole()
        if role == pyatspi.ROLE_LIST_ITEM:
            items.append((node.name or text_of(node)).strip())
        elif role == pyatspi.ROLE_PUSH_BUTTON:
            buttons.append((node.name or "").strip())
        for index in range(node.childCount):
            walk(node.getChildAtIndex(index), depth + 1)

    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None:
            walk(app)
    return items, buttons


def case_rows_are_drawn_and_named(runner):
    """Every row on screen is drawn through resizes, a scroll, a theme and a language change, and
    every row and button of the lists is named in the accessibility tree."""
    data_dir = os.path.join(runner.home, "lists")
    x11 = X11(runner.display.name)
    failures, steps, named, last = [], [], [], [None]

    def check_names(report):
        items, buttons = accessible_rows()
        empty_items = sum(1 for name in items if name == "")
        empty_buttons = sum(1 for name in buttons if name == "")
        named.append(report["screen"])
        # Every row and button of the page is in the tree (none left out) and has its name.
        if empty_items or empty_buttons or len(items) < report["accessible"] or len(buttons) < report["buttons"]:
            failures.append("%s: %d of %d items and %d of %d buttons unnamed (the list has %d rows, %d buttons)" % (
                report["screen"], empty_items, len(items), empty_buttons, len(buttons),
                report["accessible"], report["buttons"]))

    def check_drawn(report):
        steps.append((report["screen"], report["step"]))
        shot, _ = runner.screenshot("lists-%02d-%s.png" % (len(steps), report["screen"]))
        if not report["rows"]:
            failures.append("%s %s: no row on screen" % (report["screen"], report["step"]))
        if report["step"] == "theme" and report["theme"] != "dark":
            failures.append("the theme did not become dark: %s" % report["theme"])
        if report["step"] == "language" and report["language"] != report["wanted"]:
            failures.append("the language did not become %s: %s" % (report["wanted"], report["language"]))
        blank = blank_parts(shot, report)
        if blank:
            failures.append("%s %s: %d row parts drawn blank, such as %s" % (
                report["screen"], report["step"], len(blank), blank[:3]))

    # What the runner does after each report: the page waits for it before its next step.
    moves = {"size 0": lambda: x11.resize(*SIZES[1]), "size 1": lambda: x11.wheel(15 if last[0]["down"] else -15),
             "scrolled": lambda: x11.resize(*SIZES[2]), "size 2": lambda: x11.resize(*SIZES[3]),
             "size 3": lambda: x11.resize(*SIZES[0]), "theme": lambda: x11.resize(*SIZES[1]),
             "language": lambda: x11.resize(*SIZES[0])}

    def on_report(report):
        if "accessible" in report:
            check_names(report)
            x11.resize(*SIZES[0])
        elif "step" in report:
            last[0] = report
            check_drawn(report)
            moves.get(report["step"], lambda: None)()
        elif report.get("error"):
            failures.append(report["error"])

    env = runner.env()
    del env["NO_AT_BRIDGE"]  # this case reads the accessibility tree
    try:
        with AccessibilityBus(env):
            runner.env = lambda: env
            reports, status, errors = runner.launch(LISTS, data_dir, on_report=on_report, timeout_ms=280000)
    finally:
        x11.close()
    assert status == 0, "exit status %s: %s" % (status, errors[-2000:])
    assert reports and reports[-1].get("done"), "the page did not finish: %s %s" % (reports[-1:], failures)
    assert named == list(ACCESSIBLE_SCREENS), named
    assert len(steps) == len(SCREENS) * (len(SIZES) + 1) + 2, steps
    assert not failures, "; ".join(failures)


# Counts what the page keeps: listeners on connected targets, timers not yet run, and the lists
# and sections ever drawn that the garbage collector has not taken. It runs before the bundle.
KEEPING = """
(function () {
  var add = EventTarget.prototype.addEventListener, remove = EventTarget.prototype.removeEventListener;
  // Held weakly, target and listener alike: a listener may hold its element (and with it a whole
  // screen), and the count must not keep alive what it counts.
  var listeners = [];
  EventTarget.prototype.addEventListener = function (type, fn, options) {
    if (fn && (typeof fn === "function" || typeof fn === "object"))
      listeners.push({ target: new WeakRef(this), type: type, fn: new WeakRef(fn) });
    return add.call(this, type, fn, options);
  };
  EventTarget.prototype.removeEventListener = function (type, fn, options) {
    var target = this;
    listeners = listeners.filter(function (e) {
      return !(e.target.deref() === target && e.type === type && e.fn.deref() === fn);
    });
    return remove.call(this, type, fn, options);
  };
  var setTimer = window.setTimeout, clearTimer = window.clearTimeout, timers = new Set();
  window.setTimeout = function (fn, ms) {
    var rest = Array.prototype.slice.call(arguments, 2);
    var id = setTimer.call(window, function () { timers.delete(id); return fn.apply(this, rest); }, ms);
    timers.add(id);
    return id;
  };
  window.clearTimeout = function (id) { timers.delete(id); return clearTimer.call(window, id); };
  var drawn = 0, collected = 0;
  var registry = new FinalizationRegistry(function () { collected++; });
  new MutationObserver(function (records) {
    records.forEach(function (record) {
      record.addedNodes.forEach(function (node) {
        if (node.nodeType !== 1) return;
        var found = Array.prototype.slice.call(node.querySelectorAll("ul, section"));
        if (node.matches("ul, section")) found.push(node);
        found.forEach(function (element) { drawn++; registry.register(element, 0); });
      });
    });
  }).observe(document, { childList: true, subtree: true });
  var shown = function () { return document.querySelectorAll("ul, section").length; };
  window.__qbKept = async function () {
    // Garbage enough for the collector to run, between turns of the loop; the collector may
    // keep a few elements a while longer, so it gets a few chances.
    for (var chance = 0; chance < 3 && (chance === 0 || drawn - collected - shown() > 25); chance++) {
      for (var round = 0; round < 30; round++) {
        var junk = [];
        for (var i = 0; i < 200000; i++) junk.push({ i: i });
        await new Promise(function (r) { setTimer.call(window, r, 50); });
      }
    }
    var live = listeners.filter(function (e) {
      var t = e.target.deref();
      return t && e.fn.deref() && (!(t instanceof Node) || t.isConnected);
    });
    return { listeners: live.length, timers: timers.size, unreleased: drawn - collected,
             shown: shown(), elements: document.getElementsByTagName("*").length };
  };
})();
"""

SWITCHES = script("""
  window.addEventListener("load", async function () {
    var first = await settled();
    if (first === "sign-in") {
      type(byId("core.auth.account"), "admin");
      type(byId("core.auth.password"), "quillbrook-demo");
      byId("core.auth.submit").click();
      await until(function () { return byId("core.shell.nav"); }, 20000);
    }
    var tabs = %s;
    var visit = async function (tab) {
      location.hash = tab[0];
      await until(function () { var list = byId(tab[1]); return list && list.children.length > 0; }, 30000);
    };
    await visit(["#/overview", "core.shell.nav"]);
    await wait(1500);
    var before = await window.__qbKept();
    for (var i = 0; i < 50; i++) await visit(tabs[i %% tabs.length]);
    await visit(["#/overview", "core.shell.nav"]);
    await wait(1500);
    await report({ before: before, after: await window.__qbKept(), quit: true });
  });
""" % str([[route, list_id] for _, route, list_id in SCREENS]).replace("'", '"'))


def case_tab_switches_release_what_they_drew(runner):
    """After 50 switches between the list screens the page holds the listeners and timers it held
    before, and every list and section of the screens it left has been collected."""
    reports, status, errors = runner.launch(KEEPING + SWITCHES, os.path.join(runner.home, "switches"),
                                            timeout_ms=280000)
    assert status == 0, "exit status %s: %s" % (status, errors[-2000:])
    before, after = reports[-1]["before"], reports[-1]["after"]
    assert after["listeners"] <= before["listeners"] and after["timers"] <= before["timers"], (before, after)
    # The screens left are gone, give or take what the collector keeps a while longer; a screen
    # kept at each switch would leave at least two lists or sections each time.
    assert after["unreleased"] - after["shown"] <= before["unreleased"] - before["shown"] + 50, (before, after)
    assert after["elements"] <= before["elements"] * 1.1, (before, after)


CASES = {
    "rows_are_drawn_and_named": case_rows_are_drawn_and_named,
    "tab_switches_release_what_they_drew": case_tab_switches_release_what_they_drew,
}


def main():
    selected = sys.argv[3:] or list(CASES)
    return run_cases(sys.argv[1], sys.argv[2], [(name, CASES[name]) for name in selected])


if __name__ == "__main__":
    sys.exit(main())
