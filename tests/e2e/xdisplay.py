"""X11 helpers shared by every end-to-end test: waiting on a condition,
finding windows and reading their geometry, mapping, state and focus back from
the X server, keys and pointer input, and screenshots with their pixels.

Every wait here polls a condition the test needs (a window shown, placed,
focused, a property set, a screen area drawn) until it holds or a time limit
runs out; nothing waits a fixed time. The tools are the X server's own
clients: xdotool, xwininfo, xprop and ImageMagick's import.
"""

import ctypes
import os
import re
import subprocess
import tempfile
import time

OUTPUT = os.environ.get("KORVANE_TEST_OUTPUT", tempfile.gettempdir())

# How often a condition is looked at again.
_TICK = 0.02


def poll(predicate, timeout):
    """The first true value of `predicate()` within `timeout` seconds, or None."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            return None
        time.sleep(_TICK)


def wait_for(predicate, timeout=20.0, what="condition"):
    """The first true value of `predicate()`; AssertionError when none comes
    within `timeout` seconds."""
    value = poll(predicate, timeout)
    if not value:
        raise AssertionError("timed out after %gs waiting for %s" % (timeout, what))
    return value


def run(*args, check=True):
    """Runs an X client to its end; its standard output."""
    result = subprocess.run(list(args), capture_output=True, text=True)
    if check and result.returncode != 0:
        raise AssertionError("%s failed: %s" % (" ".join(args), result.stderr.strip()))
    return result.stdout


# --- windows

def visible_windows(name):
    """Ids of the viewable windows whose name matches the regular expression `name`."""
    return [int(w) for w in run("xdotool", "search", "--onlyvisible", "--name", name,
                                check=False).split()]


def find_window(name, timeout=20.0, first=False):
    """The id of a viewable window whose name matches `name` (the newest one,
    or the first one xdotool lists with `first`), waiting for it to show."""
    pick = 0 if first else -1
    return wait_for(lambda: (visible_windows(name) or [None])[pick], timeout, "window " + name)


def visible_windows_of(pid):
    return [int(w) for w in run("xdotool", "search", "--onlyvisible", "--pid", str(pid),
                                check=False).split()]


def window_name(window):
    return run("xdotool", "getwindowname", str(window), check=False).rstrip("\n")


def window_named(pid, name):
    """The viewable window of process `pid` called exactly `name`, or None."""
    for window in visible_windows_of(pid):
        if window_name(window) == name:
            return window
    return None


def windows_of_class(class_name):
    return [int(w) for w in run("xdotool", "search", "--onlyvisible", "--classname", class_name,
                                check=False).split()]


def toplevel_windows():
    """Ids of the root window's children (override-redirect pop-ups included)."""
    text = run("xwininfo", "-root", "-children")
    return set(int(w, 16) for w in re.findall(r"^\s+(0x[0-9a-f]+) ", text, re.M))


def geometry(window):
    """(x, y, width, height) of a window on the screen, as the X server has it."""
    text = run("xwininfo", "-id", str(window))
    value = lambda key: int(re.search(key + r":\s+(-?\d+)", text).group(1))
    return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
            value("Height"))


def wm_geometry(window):
    """(x, y, width, height) as xdotool reports it (the window manager's frame
    position for a managed window), or None when the window is gone."""
    text = run("xdotool", "getwindowgeometry", str(window), check=False)
    position = re.search(r"Position: (-?\d+),(-?\d+)", text)
    size = re.search(r"Geometry: (\d+)x(\d+)", text)
    if not (position and size):
        return None
    return (int(position.group(1)), int(position.group(2)), int(size.group(1)),
            int(size.group(2)))


def wait_geometry(window, expected, what, timeout=10):
    """Waits until `window` has the geometry `expected`; the failure names the
    geometry it had."""
    if poll(lambda: geometry(window) == expected, timeout) is None:
        raise AssertionError("%s: geometry %s, expected %s" % (what, geometry(window), expected))


def map_state(window):
    text = run("xwininfo", "-id", str(window))
    return re.search(r"Map State:\s+(\w+)", text).group(1)


def root_window():
    text = run("xwininfo", "-root")
    return int(re.search(r"Window id: (0x[0-9a-f]+)", text).group(1), 16)


def wait_managed(window, timeout=10):
    """Waits until the window manager has taken `window` in (put it in a frame
    of its own): only then does it act on requests about it, such as activation."""
    root = root_window()
    wait_for(lambda: parent_of(window) != root, timeout, "window %s to be managed" % window)


def parent_of(window):
    text = run("xwininfo", "-tree", "-id", str(window))
    match = re.search(r"Parent window id:\s+(0x[0-9a-f]+)", text)
    if match is None:
        raise AssertionError("no parent in xwininfo -tree of %s" % window)
    return int(match.group(1), 16)


def net_wm_state(window):
    text = run("xprop", "-id", str(window), "_NET_WM_STATE", check=False)
    return set(re.findall(r"_NET_WM_STATE_\w+", text))


def work_area():
    text = run("xprop", "-root", "_NET_WORKAREA", check=False)
    numbers = [int(n) for n in re.findall(r"\d+", text.split("=", 1)[-1])]
    return tuple(numbers[:4]) if len(numbers) >= 4 else None


# --- focus

def active_window():
    """The window manager's active window (_NET_ACTIVE_WINDOW), or None."""
    text = run("xdotool", "getactivewindow", check=False).strip()
    return int(text) if text.isdigit() else None


def focused_window():
    """The window holding the keyboard focus, or None."""
    text = run("xdotool", "getwindowfocus", check=False).strip()
    return int(text) if text.isdigit() else None


def focus_within(window):
    """True when the keyboard focus is on `window` or on a window inside it."""
    text = run("xdotool", "getwindowfocus", "-f", check=False).strip()
    focus = int(text) if text.isdigit() else None
    root = root_window()
    while focus not in (None, 0, root):
        if focus == window:
            return True
        focus = parent_of(focus)
    return False


def activate(window, timeout=10):
    """Asks the window manager to activate `window` and waits until it is the active one."""
    run("xdotool", "windowactivate", "--sync", str(window))
    wait_for(lambda: active_window() == int(window), timeout, "window %s to be active" % window)


# --- input

def pointer():
    """(x, y) of the pointer on the screen."""
    text = run("xdotool", "getmouselocation")
    return int(re.search(r"x:(-?\d+)", text).group(1)), int(re.search(r"y:(-?\d+)", text).group(1))


def move_pointer(x, y):
    """Moves the pointer to (x, y) and waits until the server has it there."""
    if pointer() == (x, y):
        return
    # --sync waits for the motion to arrive; it would wait forever for a
    # motion to the place where the pointer is already, hence the check above.
    run("xdotool", "mousemove", "--sync", str(x), str(y))


def click(x, y, button=1, repeat=1):
    """Moves the pointer to (x, y) and clicks `repeat` times (80 ms apart, a double-click)."""
    move_pointer(x, y)
    if repeat == 1:
        run("xdotool", "click", str(button))
    else:
        run("xdotool", "click", "--repeat", str(repeat), "--delay", "80", str(button))


def hover(x, y):
    """Moves the pointer onto (x, y) in small steps, as a hand would."""
    for step in range(6):
        move_pointer(x - 12 + 2 * step, y)
        time.sleep(0.05)  # pace of a hand's motion, like the pace of typing


def drag(from_x, from_y, dx, dy, follows=None, tolerance=0):
    """Presses button 1 at (from_x, from_y), moves it by (dx, dy) in ten steps
    and releases it. With `follows` (a window id), waits until that window has
    moved by (dx, dy), give or take `tolerance` pixels, before the release: a
    move starts only once the mover has the pointer grabbed, so the pointer
    goes on moving until the window follows it."""
    move_pointer(from_x, from_y)
    run("xdotool", "mousedown", "1")
    start = geometry(follows)[:2] if follows is not None else None
    for step in range(1, 11):
        move_pointer(from_x + dx * step // 10, from_y + dy * step // 10)
    if follows is not None:
        target = (start[0] + dx, start[1] + dy)
        wiggle = [0]

        def followed():
            at = geometry(follows)[:2]
            if all(abs(a - t) <= tolerance for a, t in zip(at, target)):
                return True
            # A motion the window manager did not see yet: one pixel off and back.
            wiggle[0] ^= 1
            move_pointer(from_x + dx - wiggle[0], from_y + dy)
            return False

        moved = poll(followed, 10)
        move_pointer(from_x + dx, from_y + dy)
        run("xdotool", "mouseup", "1")
        if moved is None:
            raise AssertionError("the window %s did not follow the drag to %s: %s"
                                 % (follows, target, geometry(follows)))
    else:
        run("xdotool", "mouseup", "1")


def key(*names):
    """Presses and releases each key (xdotool key names) in turn."""
    for name in names:
        run("xdotool", "key", name)


def type_text(text):
    run("xdotool", "type", "--delay", "60", text)


# --- screenshots

def screenshot(name):
    """The whole screen saved as PNG under `name` in the test output folder; its path."""
    path = os.path.join(OUTPUT, name)
    run("import", "-window", "root", path)
    return path


def _ppm(raw):
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", raw)
    return int(header.group(1)), int(header.group(2)), raw[header.end():]


class Screenshot:
    """The whole screen, saved as PNG under `name` and readable pixel by pixel."""

    def __init__(self, name):
        self.path = screenshot(name)
        raw = subprocess.run(["convert", self.path, "-depth", "8", "ppm:-"], check=True,
                             capture_output=True).stdout
        self.width, self.height, self.data = _ppm(raw)

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.data[at:at + 3])

    def colours(self, x, y, width, height, step=1):
        seen = set()
        for yy in range(y, y + height, step):
            for xx in range(x, x + width, step):
                seen.add(self.pixel(xx, yy))
        return seen

    def dark_share(self, x, y, width, height, limit=8):
        """Share of pixels in the area darker than `limit` on every channel."""
        dark = total = 0
        for yy in range(y, y + height):
            for xx in range(x, x + width):
                total += 1
                dark += all(c < limit for c in self.pixel(xx, yy))
        return dark / total


def area_pixels(x, y, width, height):
    """The raw RGB bytes of a screen area, read from the X server (not saved)."""
    raw = subprocess.run(["import", "-window", "root", "-crop",
                          "%dx%d+%d+%d" % (width, height, x, y), "-depth", "8", "ppm:-"],
                         check=True, capture_output=True).stdout
    return _ppm(raw)[2]


def wait_area_settled(area, timeout=20.0, what="the screen area to be drawn", detail=True):
    """Waits until two grabs in a row find the screen area (x, y, width, height)
    unchanged and drawn: showing more than one colour with `detail`, or else
    anything but the black of a window nothing has painted in yet. The page or
    window there has then finished painting."""
    last = [None]

    def settled():
        now = area_pixels(*area)
        samples = {now[i:i + 3] for i in range(0, len(now), 3 * 97)}
        drawn = len(samples) > 1 if detail else samples != {b"\0\0\0"}
        same = now == last[0]
        last[0] = now
        return drawn and same

    wait_for(settled, timeout, what)


def wait_area_changed(area, before, timeout=20.0, what="the screen area to change"):
    """Waits until the screen area differs from `before` (its area_pixels)."""
    wait_for(lambda: area_pixels(*area) != before, timeout, what)


class StructureEvents:
    """The map and unmap events of one window, in the order the X server sends
    them; the server sends them from the moment the constructor returns.
    Read through libX11 itself (ctypes), as xev would read them."""

    _MAP_NOTIFY, _UNMAP_NOTIFY = 19, 18
    _STRUCTURE_NOTIFY_MASK = 1 << 17

    def __init__(self, window):
        self._x = ctypes.CDLL("libX11.so.6")
        self._x.XOpenDisplay.restype = ctypes.c_void_p
        self._x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XSelectInput", "XSync", "XPending", "XNextEvent", "XCloseDisplay"):
            getattr(self._x, name).argtypes = [ctypes.c_void_p] + {
                "XSelectInput": [ctypes.c_ulong, ctypes.c_long], "XSync": [ctypes.c_int],
                "XNextEvent": [ctypes.c_void_p]}.get(name, [])
        self._display = self._x.XOpenDisplay(None)
        if not self._display:
            raise AssertionError("cannot open the X display")
        self._event = (ctypes.c_long * 24)()  # XEvent: a union of 24 longs, its type first
        self._x.XSelectInput(self._display, int(window), self._STRUCTURE_NOTIFY_MASK)
        self._x.XSync(self._display, 0)
        self._seen = []

    def seen(self):
        """The names of the map and unmap events so far ("MapNotify", "UnmapNotify")."""
        names = {self._MAP_NOTIFY: "MapNotify", self._UNMAP_NOTIFY: "UnmapNotify"}
        while self._x.XPending(self._display) > 0:
            self._x.XNextEvent(self._display, self._event)
            kind = ctypes.cast(self._event, ctypes.POINTER(ctypes.c_int))[0]
            if kind in names:
                self._seen.append(names[kind])
        return list(self._seen)

    def close(self):
        self._x.XCloseDisplay(self._display)
