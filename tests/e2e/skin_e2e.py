"""Helpers of the end-to-end tests of the skinned windows: the UI test driver
and its output lines, colour comparison, and a rerun without the compositing
manager. X11 queries, input and screenshots are in xdisplay."""

import os
import queue
import re
import subprocess
import tempfile
import threading

from xdisplay import wait_for

DRIVER = os.environ.get("KORVANE_UI_DRIVER", "")
SOURCE = os.environ.get("KORVANE_SOURCE_DIR", ".")


def private_home_env(root, extra=None):
    """The environment with HOME and the XDG folders inside `root` (made here),
    so a program started with it never reads or writes the real home."""
    env = dict(os.environ)
    folders = {"HOME": "home", "XDG_DATA_HOME": "data", "XDG_CACHE_HOME": "cache",
               "XDG_CONFIG_HOME": "config", "XDG_CONFIG_DIRS": "etc-xdg"}
    for variable, name in folders.items():
        env[variable] = os.path.join(root, name)
        os.makedirs(env[variable], exist_ok=True)
    env.update(extra or {})
    return env


class Driver:
    """korvane-ui-driver in a private home; its output lines are collected."""

    def __init__(self, *args, env=None):
        self.home = tempfile.TemporaryDirectory(prefix="korvane-ui-")
        full_env = private_home_env(self.home.name, env)
        self.lines = queue.Queue()
        self.seen = []
        self.process = subprocess.Popen(
            [DRIVER, *args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=full_env)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.process.stdout:
            self.lines.put(raw.decode("utf-8", "replace").rstrip("\n"))

    def _drain(self):
        while True:
            try:
                self.seen.append(self.lines.get_nowait())
            except queue.Empty:
                return

    def wait_line(self, pattern, timeout=20.0):
        regex = re.compile(pattern)

        def found():
            self._drain()
            for line in self.seen:
                if regex.search(line):
                    return line
            return None

        return wait_for(found, timeout, "output line matching %r (got %r)" % (pattern, self.seen))

    def output(self):
        self._drain()
        return list(self.seen)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.reader.join(5)
        self.process.stdout.close()
        self.home.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def near(actual, expected, tolerance=3):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


def compositor_running():
    return os.environ.get("KORVANE_NO_COMPOSITOR", "0") != "1"


def rerun_without_compositor(script):
    """Runs `script` again on an X server of its own without a compositing manager."""
    env = dict(os.environ)
    env["KORVANE_NO_COMPOSITOR"] = "1"
    subprocess.run([os.path.join(SOURCE, "tools", "with-display.sh"), "python3", "-u", script],
                   env=env, check=True)
