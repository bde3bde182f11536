"""Shared pieces of the main window's end-to-end tests: a page server on
loopback, a panel that reserves the bottom of the screen, the main-window
driver, the title strip's buttons, and a test case that stops what it
started. X11 read-back, input and screenshots come from xdisplay.

Runs inside tools/with-display.sh (its own Xvfb, openbox and xcompmgr)."""

import http.server
import os
import shutil
import subprocess
import tempfile
import threading
import unittest
import urllib.parse

import xdisplay
from xdisplay import geometry, run, visible_windows_of, wait_for, window_name, work_area

SCREEN = (1600, 1000)
PANEL_HEIGHT = 40
WORK_AREA = (0, 0, SCREEN[0], SCREEN[1] - PANEL_HEIGHT)
RESTORED_SIZE = (1000, 700)
STRIP_HEIGHT = 30
CAPTION = "《Korvane》登入器"

# Title strip buttons: id -> (distance of the left edge from the right edge, width, height).
BUTTONS = {
    1001: (28, 28, 26),   # close
    1008: (57, 28, 26),   # maximise
    1002: (57, 28, 26),   # restore
    1003: (86, 28, 26),   # minimise
    1004: (192, 85, 24),  # fullscreen
    1005: (294, 97, 24),  # boss key (hide)
    1030: (384, 85, 24),  # clear cache
    1021: (467, 78, 24),  # refresh
    1007: (531, 59, 24),  # choose server
}

OUTPUT = xdisplay.OUTPUT
DRIVER = os.path.join(os.path.dirname(os.environ["KORVANE_BIN"]), "korvane-mainwnd-driver")

PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>game page</title>
<style>
 html, body { margin: 0; height: 100%; }
 body { background: linear-gradient(160deg, #1d4e89 0%, #2a9d8f 55%, #e9c46a 100%);
        font-family: sans-serif; color: #fff; }
 h1 { margin: 0; padding: 40px; font-size: 48px; }
 p { padding: 0 40px; font-size: 22px; }
</style></head>
<body><h1>Korvane test page</h1><p>游戏页面 &mdash; keys typed here are reported.</p>
<script>
 document.addEventListener('keydown', function (e) {
   fetch('/key?k=' + encodeURIComponent(e.key));
 });
</script></body></html>
"""


def log(*parts):
    print("[mainwnd-e2e]", *parts, flush=True)


def fail(message):
    log("FAIL:", message)
    raise AssertionError(message)


def check(condition, message):
    if not condition:
        fail(message)
    log("ok:", message)


# --- the page server

class LoopbackSite:
    """An HTTP server on 127.0.0.1 (ephemeral port) started by the test: it
    records every request's path and Cookie header and answers through
    respond(path, cookies) -> (status, [(header, value)], body)."""

    def __init__(self):
        self.requests = []
        self.lock = threading.Lock()
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                cookies = self.headers.get("Cookie", "")
                with owner.lock:
                    owner.requests.append((self.path, cookies))
                status, headers, body = owner.respond(self.path, cookies)
                self.send_response(status)
                for name, value in headers:
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]

    def respond(self, path, cookies):
        raise NotImplementedError

    def paths(self):
        with self.lock:
            return [path for path, _ in self.requests]

    def count(self, path):
        return self.paths().count(path)

    def keys(self):
        """The keys the page reported with fetch('/key?k=...')."""
        return [urllib.parse.unquote(p[len("/key?k="):]) for p in self.paths()
                if p.startswith("/key?k=")]

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def uncached_html(page, is_page):
    """The answer of a page server: `page` for the page itself, "ok" for the
    page's reports, never cached."""
    body = page.encode("utf-8") if is_page else b"ok"
    return 200, [("Content-Type", "text/html; charset=utf-8"), ("Cache-Control", "no-store")], body


class PageServer(LoopbackSite):
    """Serves the test page at "/" and records requests."""

    def respond(self, path, cookies):
        return uncached_html(PAGE, path == "/")


# --- the panel

class Panel:
    """A window along the bottom edge that reserves PANEL_HEIGHT pixels
    (_NET_WM_STRUT_PARTIAL), so the work area differs from the screen."""

    def __init__(self):
        self.process = subprocess.Popen(
            ["xmessage", "-geometry", "%dx%d+0+%d" % (SCREEN[0], PANEL_HEIGHT, WORK_AREA[3]),
             "-name", "korvanepanel", "panel"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        windows = wait_for(lambda: run("xdotool", "search", "--classname", "korvanepanel",
                                       check=False).split(), 10, "the panel window")
        strut = "0,0,0,%d,0,0,0,0,0,0,0,%d" % (PANEL_HEIGHT, SCREEN[0] - 1)
        for window in windows:
            run("xprop", "-id", window, "-f", "_NET_WM_STRUT_PARTIAL", "32c",
                "-set", "_NET_WM_STRUT_PARTIAL", strut)
        wait_for(lambda: work_area() == WORK_AREA, 10, "the work area to shrink")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


# --- the main window driver

class Home:
    """A private HOME with its XDG folders, removed again by remove(): the web
    engine's data, the settings and the caches of one driver land here, never
    in the real home, and drivers running side by side share nothing."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="korvane-mainwnd-")
        self.home = os.path.join(self.root, "home")
        self.data_home = os.path.join(self.root, "data")
        self.env = dict(os.environ)
        self.env.update(HOME=self.home, XDG_DATA_HOME=self.data_home,
                        XDG_CONFIG_HOME=os.path.join(self.root, "config"),
                        XDG_CACHE_HOME=os.path.join(self.root, "cache"),
                        XDG_CONFIG_DIRS=os.path.join(self.root, "etc-xdg"))
        for name in ("home", "data", "config", "cache", "etc-xdg"):
            os.makedirs(os.path.join(self.root, name))

    def program_folder(self):
        return os.path.join(self.data_home, "rozovizo_7", "kovr")

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Driver:
    """korvane-mainwnd-driver showing `url` in a home of its own; `window` is
    its main window's X id."""

    def __init__(self, url, output=None, own_home=True):
        # A home of its own, unless the test has set up one in the environment
        # (own_home=False) that this driver is to use.
        self.home = Home() if own_home else None
        # Output goes to a file (a launcher started by this one may hold a pipe
        # open): a temporary one unless the test gives its own.
        self.output = output if output is not None else tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen([DRIVER, url], stdout=self.output,
                                        stderr=subprocess.DEVNULL, text=True,
                                        env=self.home.env if self.home else None)
        self.pid = self.process.pid
        self.window = wait_for(lambda: main_window_of(self.pid), 30, "the main window to show")

    @staticmethod
    def adopt(pid):
        """A driver started by another driver (the server switch); it runs in
        the home of the one that started it, which keeps that home."""
        driver = Driver.__new__(Driver)
        driver.home = None
        driver.process = None
        driver.pid = pid
        driver.window = wait_for(lambda: main_window_of(pid), 30, "the new main window")
        return driver

    def alive(self):
        if self.process is not None:
            return self.process.poll() is None
        return os.path.exists("/proc/%d" % self.pid) and not is_zombie(self.pid)

    def wait_exit(self, timeout=15):
        if self.process is not None:
            code = self.process.wait(timeout=timeout)
            self.output.seek(0)
            return code, self.output.read()
        wait_for(lambda: not self.alive(), timeout, "process %d to end" % self.pid)
        return None, ""

    def stop(self):
        if self.alive():
            os.kill(self.pid, 15)
            if self.process is not None:
                self.process.wait(timeout=10)
        if self.home is not None:
            self.home.remove()


def is_zombie(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().split(")")[-1].split()[0] == "Z"
    except OSError:
        return True


def main_window_of(pid):
    for window in visible_windows_of(pid):
        if window_name(window) == CAPTION:
            return window
    return None


def wait_geometry(window, expected, what, timeout=10):
    xdisplay.wait_geometry(window, expected, what, timeout)
    log("ok:", what, expected)

# --- input

def button_centre(window, button_id):
    x, y, width, _ = geometry(window)
    from_right, w, h = BUTTONS[button_id]
    return x + width - from_right + w // 2, y + 3 + h // 2


def click_at(x, y, repeat=1):
    xdisplay.click(x, y, repeat=repeat)

def click_button(window, button_id):
    click_at(*button_centre(window, button_id))


def strip_point(window):
    """A point of the title strip right of the left piece and left of the buttons."""
    x, y, _, _ = geometry(window)
    return x + 300, y + 15


def screenshot(name):
    path = xdisplay.screenshot(name)
    log("screenshot", path)
    return path


def wait_page_painted(window, what="the page to be painted"):
    """Waits until the window's page area below the title strip is drawn and still."""
    x, y, width, height = geometry(window)
    xdisplay.wait_area_settled((x, y + STRIP_HEIGHT, width, height - STRIP_HEIGHT), 20, what)


class MainWindowCase(unittest.TestCase):
    """A test case whose started() things (servers, panels, drivers) are
    stopped when it ends, the last started first."""

    def started(self, thing):
        self.addCleanup(thing.stop)
        return thing
