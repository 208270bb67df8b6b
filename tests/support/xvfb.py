"""A private Xvfb display and the environment that keeps a program on it and out of the user's
own folders. Shared by the window tests and the benchmarks that open windows."""

import os
import subprocess


def start_display():
    """Starts Xvfb on a free display number; returns the process and the display name."""
    read_fd, write_fd = os.pipe()
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
        pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_fd, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_fd)
    return process, ":" + number.decode().strip()


def window_environment(display, home):
    """The environment for a program that opens a window on `display` with `home` as its home."""
    env = dict(os.environ)
    env.update({"DISPLAY": display, "HOME": home, "XDG_DATA_HOME": home + "/data",
                "XDG_CACHE_HOME": home + "/cache", "XDG_CONFIG_HOME": home + "/config",
                "XDG_RUNTIME_DIR": home, "GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1",
                "WEBKIT_DISABLE_COMPOSITING_MODE": "1"})
    return env


class Display:
    """A private display for a whole run, as a context manager."""

    def __enter__(self):
        self.process, self.name = start_display()
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)
