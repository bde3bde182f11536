"""A headless Wayland compositor for the end-to-end tests: Weston with its
headless backend, the pixman renderer (so that there is a picture to take) and
XWayland, on a private XDG_RUNTIME_DIR and socket, with a plain background of
one colour and no panel.

Weston         starts the compositor, waits until its Wayland socket exists
               and its XWayland display is announced (no fixed sleeps), gives
               the environment of its clients (native or X11) and takes
               screenshots with weston-screenshooter (allowed by --debug)
               (with `x_display`, the X11 backend instead of the headless one)
XServer        an Xvfb of its own for such a Weston, whose pointer and keyboard
               xdotool drives
WestonScreen   a screenshot with its pixels (xdisplay.Screenshot's reading),
               found by colour (find_box) or by an exact run of pixels (find_row)
"""

import os
import re
import shutil
import subprocess
import tempfile

import kvtest
import xdisplay

OUTPUT = xdisplay.OUTPUT
SCREEN = (1600, 1000)
BACKGROUND = (0x1F, 0x3A, 0x5F)
START_SECONDS = 20

CONFIG = """[core]
idle-time=0
[shell]
panel-position=none
animation=none
close-animation=none
startup-animation=none
focus-animation=none
background-image=
background-color=0xff%02x%02x%02x
""" % BACKGROUND

# Variables of the surrounding session that must not leak into the clients.
SESSION_VARIABLES = ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "GDK_BACKEND",
                     "XDG_RUNTIME_DIR", "XAUTHORITY")


class XServer:
    """An Xvfb of its own (the display number comes back through -displayfd),
    for a Weston that runs as its client. Its screen is larger than Weston's
    window at its top left corner by MARGIN: Weston follows the pointer only
    after it has entered the window, so a driver starts it outside."""

    MARGIN = 100

    def __init__(self, width=SCREEN[0] + MARGIN, height=SCREEN[1] + MARGIN):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as announced:
            number = announced.readline().strip()
        if not number:
            self.stop()
            raise AssertionError("Xvfb did not start")
        self.display = ":" + number.decode("ascii")

    def env(self):
        env = {k: v for k, v in os.environ.items() if k not in SESSION_VARIABLES}
        env["DISPLAY"] = self.display
        return env

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)


class Weston:
    """`x_display`: instead of the headless backend, Weston runs as a client of
    that X server, filling its screen, and takes its pointer and keyboard,
    which xdotool drives there (the headless backend has no input devices)."""

    def __init__(self, width=SCREEN[0], height=SCREEN[1], x_display=None):
        os.makedirs(OUTPUT, exist_ok=True)
        self.folder = tempfile.mkdtemp(prefix="kv-weston-", dir=OUTPUT)
        self.runtime = os.path.join(self.folder, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.socket = "kv-weston"
        self.log_path = os.path.join(self.folder, "weston.log")
        config = os.path.join(self.folder, "weston.ini")
        with open(config, "w", encoding="ascii") as f:
            f.write(CONFIG)
        env = {k: v for k, v in os.environ.items() if k not in SESSION_VARIABLES}
        env["XDG_RUNTIME_DIR"] = self.runtime
        backend = "headless-backend.so"
        if x_display is not None:
            env["DISPLAY"] = x_display
            backend = "x11-backend.so"
        self._stderr = open(os.path.join(self.folder, "weston.err"), "wb")
        self.process = subprocess.Popen(
            ["weston", "--backend=" + backend, "--use-pixman",
             "--width=%d" % width, "--height=%d" % height, "--socket=" + self.socket,
             "--idle-time=0", "--xwayland", "--debug", "--config=" + config,
             "--log=" + self.log_path],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self._stderr)
        self.display = None
        try:
            self.display = xdisplay.wait_for(self._ready, START_SECONDS, "Weston to start")
        except AssertionError:
            self.stop()
            raise
        if self.display is True:
            raise AssertionError("Weston ended at start: " + self.log())

    def _ready(self):
        """The XWayland display name once the socket exists and XWayland
        listens; True when Weston has ended."""
        if self.process.poll() is not None:
            return True
        if not os.path.exists(os.path.join(self.runtime, self.socket)):
            return None
        match = re.search(r"xserver listening on display (:\d+)", self.log())
        return match.group(1) if match else None

    def log(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def client_env(self, base=None, backend=None):
        """`base` (default: this process's environment) as a client of this
        Weston sees it in a Wayland session with XWayland: WAYLAND_DISPLAY and
        DISPLAY both set. `backend` becomes GDK_BACKEND; None leaves it unset."""
        env = {k: v for k, v in (base or os.environ).items() if k not in SESSION_VARIABLES}
        env.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket,
                   DISPLAY=self.display, NO_AT_BRIDGE="1")
        if backend is not None:
            env["GDK_BACKEND"] = backend
        return env

    def screenshot(self, name):
        """The whole output, saved as `name` in the test output folder."""
        with tempfile.TemporaryDirectory(dir=self.folder) as work:
            result = subprocess.run(["weston-screenshooter"], cwd=work, env=self.client_env(),
                                    capture_output=True, text=True, timeout=20)
            shots = [f for f in os.listdir(work) if f.endswith(".png")]
            if result.returncode != 0 or len(shots) != 1:
                raise AssertionError("weston-screenshooter failed (%d): %s" % (
                    result.returncode, result.stderr.strip()))
            path = os.path.join(OUTPUT, name)
            shutil.move(os.path.join(work, shots[0]), path)
        return WestonScreen(path)

    def stop(self):
        kvtest.stop_process(self.process)
        self._stderr.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class WestonScreen(xdisplay.Screenshot):
    """A screenshot file read pixel by pixel."""

    def __init__(self, path):  # pylint: disable=super-init-not-called
        self.path = path
        raw = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                             capture_output=True).stdout
        self.width, self.height, self.data = xdisplay._ppm(raw)  # pylint: disable=protected-access

    def find_row(self, pixels, start=0):
        """(x, y) of the first exact run of `pixels` (RGB triples) at or after
        byte offset `start`, or None."""
        needle = bytes(channel for pixel in pixels for channel in pixel)
        at = self.data.find(needle, start)
        while at >= 0 and at % 3:
            at = self.data.find(needle, at + 1)
        if at < 0:
            return None
        return (at // 3) % self.width, (at // 3) // self.width

    def find_box(self, colour, tolerance=10, step=4):
        """(x, y, width, height) of the pixels within `tolerance` of `colour`,
        found on a grid of `step` and then walked out to their exact edges; None
        when there are none."""
        def near(x, y):
            return all(abs(a - b) <= tolerance for a, b in zip(self.pixel(x, y), colour))

        hits = [(x, y) for y in range(0, self.height, step) for x in range(0, self.width, step)
                if near(x, y)]
        if not hits:
            return None
        left = min(x for x, _ in hits)
        right = max(x for x, _ in hits)
        top = min(y for _, y in hits)
        bottom = max(y for _, y in hits)
        middle_x, middle_y = (left + right) // 2, (top + bottom) // 2
        while left > 0 and near(left - 1, middle_y):
            left -= 1
        while right + 1 < self.width and near(right + 1, middle_y):
            right += 1
        while top > 0 and near(middle_x, top - 1):
            top -= 1
        while bottom + 1 < self.height and near(middle_x, bottom + 1):
            bottom += 1
        return left, top, right - left + 1, bottom - top + 1
