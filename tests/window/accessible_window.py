"""What assistive technology meets in the program's own window: its accessible tree read over
AT-SPI on the test session's private accessibility bus, and real key presses through XTest.

The program runs with the accessibility bridge on (the window environment turns it off for
every other case). The page and the runner take turns: the page reports a step and waits until
the runner drops a file named "go-<step>" into the download folder, which the page sees through
the test build's "downloads" command.
"""

import ctypes
import os
import subprocess
import time

PYATSPI_MISSING = "python3-pyatspi (Debian) is needed to read the accessible tree"


class AccessibilityBus:
    """The AT-SPI bus of the private D-Bus session, for as long as the context lasts."""

    def __init__(self, env):
        self.env = env

    def __enter__(self):
        self.process = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                        env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Up once the session bus can tell where it is.
        for _ in range(100):
            probe = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                    "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                                   env=self.env, capture_output=True, text=True)
            if probe.returncode == 0:
                return self
            time.sleep(0.1)
        self.process.terminate()
        self.process.wait(timeout=10)
        raise AssertionError("the accessibility bus did not start")

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)


def accessible_env(env, home):
    """The window environment with the accessibility bridge on and a download folder to signal in."""
    env = dict(env)
    env.pop("NO_AT_BRIDGE", None)
    downloads = os.path.join(home, "signals")
    os.makedirs(downloads, exist_ok=True)
    os.makedirs(os.path.join(home, "config"), exist_ok=True)
    with open(os.path.join(home, "config", "user-dirs.dirs"), "w", encoding="utf-8") as out:
        out.write('XDG_DOWNLOAD_DIR="%s"\n' % downloads)
    return env, downloads


def go(downloads, step):
    with open(os.path.join(downloads, "go-%s" % step), "w", encoding="utf-8") as out:
        out.write("go")


# The page's side of the turns; `until`, `byId` and `wait` come from the in-host helpers.
PAGE_TURNS = """
  var turn = async function (step, extra) {
    var out = extra || {};
    out.step = step;
    await report(out);
    for (var waited = 0; waited < 60000; waited += 100) {
      var listed = await window.__QB_HOST__.invoke("plugin:qbtest|downloads");
      if (listed.saved.indexOf("go-" + step) >= 0) return;
      await wait(100);
    }
    throw new Error("no go for " + step);
  };
  var signIn = async function () {
    var first = await settled();
    if (first === "sign-in") {
      type(byId("core.auth.account"), "admin");
      type(byId("core.auth.password"), "quillbrook-demo");
      byId("core.auth.submit").click();
      await until(function () { return byId("core.shell.nav"); }, 20000);
    }
  };
  var show = async function (hash, id) {
    location.hash = hash;
    return until(function () { return byId(id); }, 15000);
  };
"""


class Tree:
    """The program's accessible objects, found by role and name, as a screen reader sees them."""

    def __init__(self):
        import pyatspi  # noqa: PLC0415 - only this part of the tests needs it
        self.pyatspi = pyatspi
        desktop = pyatspi.Registry.getDesktop(0)
        self.app = None
        for _ in range(100):
            for index in range(desktop.childCount):
                child = desktop.getChildAtIndex(index)
                if child is not None and child.name == "com.tovin.quillbrook.school":
                    self.app = child
            if self.app is not None:
                break
            time.sleep(0.1)
        assert self.app is not None, "the program is not on the accessibility bus"

    def all(self, root=None, depth=0):
        root = root or self.app
        found = [root]
        if depth > 60:
            return found
        for index in range(root.childCount):
            child = root.getChildAtIndex(index)
            if child is not None:
                found.extend(self.all(child, depth + 1))
        return found

    def find(self, role, name=None, text=None, root=None):
        return [node for node in self.all(root) if node.getRoleName() == role
                and (name is None or node.name == name) and (text is None or text_of(node) == text)]

    def one(self, role, **match):
        found = self.find(role, **match)
        assert len(found) == 1, "%d %s objects match %s" % (len(found), role, match)
        return found[0]


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, -1)
    except NotImplementedError:
        return ""


def attributes_of(node):
    return dict(item.split(":", 1) for item in node.getAttributes())


def locale_of(node):
    return node.get_object_locale()


def index_path(node):
    """Where the object sits: its index in each of its ancestors, from the top."""
    path = []
    while node is not None and node.getRoleName() != "application":
        path.insert(0, node.getIndexInParent())
        node = node.parent
    return path


class Keyboard:
    """Real key presses on the display through XTest, as a keyboard would send them."""

    TAB = 0xFF09
    SHIFT = 0xFFE1

    def __init__(self, display_name):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtest = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtest.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                    ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display_name.encode())
        assert self.display, "cannot open the display"
        # Without a window manager the keyboard goes to the window under the pointer.
        self.xtest.XTestFakeMotionEvent(self.display, -1, 500, 400, 0)
        self.x11.XFlush(self.display)
        time.sleep(0.2)

    def press(self, keysym, shift=False):
        code = self.x11.XKeysymToKeycode(self.display, keysym)
        shift_code = self.x11.XKeysymToKeycode(self.display, self.SHIFT)
        if shift:
            self.xtest.XTestFakeKeyEvent(self.display, shift_code, 1, 0)
        self.xtest.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtest.XTestFakeKeyEvent(self.display, code, 0, 0)
        if shift:
            self.xtest.XTestFakeKeyEvent(self.display, shift_code, 0, 0)
        self.x11.XFlush(self.display)
        time.sleep(0.15)

    def close(self):
        self.x11.XCloseDisplay(self.display)


def resize_window(display_name, width, height):
    """Sets the size of the window "Quillbrook School" (no window manager runs on the display)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                               ctypes.POINTER(ctypes.c_uint)]
    x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x11.XMoveResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_uint]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    root = x11.XDefaultRootWindow(display)
    parent, root_return = ctypes.c_ulong(), ctypes.c_ulong()
    children = ctypes.POINTER(ctypes.c_ulong)()
    count = ctypes.c_uint()
    x11.XQueryTree(display, root, ctypes.byref(root_return), ctypes.byref(parent), ctypes.byref(children),
                   ctypes.byref(count))
    for index in range(count.value):
        name = ctypes.c_char_p()
        if x11.XFetchName(display, children[index], ctypes.byref(name)) and name.value == b"Quillbrook School":
            x11.XMoveResizeWindow(display, children[index], 0, 0, width, height)
    x11.XFlush(display)
    x11.XCloseDisplay(display)
