"""The main window's hotkeys in a Wayland session, through the desktop portal's
global shortcuts: the real main window (korvane-mainwnd-driver) under Xvfb,
told it runs in a Wayland session, talks to a stand-in portal
(tests/support/fake_portal.py) on a private bus this test starts; never the
session bus.

- The portal binds the three hotkeys with their triggers under the launcher's
  app id; its activations hide and show the launcher and reload the page, the
  X11 grab no longer delivers them, a trigger the user changed keeps working.
- The portal leaving the bus while the boss key has hidden the launcher brings
  the launcher back, tells the player once and logs it; the X11 grab takes the
  keys over. The portal coming back binds the keys again in a new session and
  its activations work again; gone once more, it is logged, not told again.
- A portal that refuses, and no portal at all: the X11 grab; the player is told
  once per user, the run log says it on every start."""

import ast
import json
import os
import subprocess
import tempfile
import time
import unittest

from hotkeys_e2e import SHIPPED_SETTINGS, wait_hidden, wait_shown
from mainwnd_e2e import (DRIVER, WORK_AREA, Home, MainWindowCase, PageServer, Panel, check, log,
                         main_window_of, screenshot, wait_geometry, wait_page_painted)
from xdisplay import activate, key, map_state, wait_for, window_named

SYSTEM_PYTHON = "/usr/bin/python3"  # Debian's python3-dbus and python3-gi belong to it
FAKE_PORTAL = os.path.join(os.environ["KORVANE_SOURCE_DIR"], "tests", "support", "fake_portal.py")
CONTROL = ("io.korvane.test.FakePortal", "/io/korvane/test/FakePortal")
NOTICE_TITLE = "老板键提示"
NOTICE_LOG = "Boss key works only while the launcher has the focus"
SETTINGS = SHIPPED_SETTINGS.replace("screentoggle=F10", "screentoggle=Ctrl+Shift+B")

BUS_CONFIG = os.path.join(os.environ["KORVANE_SOURCE_DIR"], "tests", "support",
                          "private-bus.conf")


class PrivateBus:
    """A dbus-daemon of the test's own, without service folders (nothing is
    started on demand: a portal that leaves stays gone)."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory(prefix="korvane-bus-")
        config = os.path.join(self.folder.name, "bus.conf")
        with open(BUS_CONFIG, encoding="utf-8") as template, open(config, "w") as out:
            out.write(template.read().replace("@DIR@", self.folder.name))
        self.process = subprocess.Popen(
            ["dbus-daemon", "--nofork", "--print-address", "--config-file=" + config],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        check(self.address.startswith("unix:"), "a private bus at " + self.address)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.folder.cleanup()


class FakePortal:
    def __init__(self, bus, bind="accept"):
        self.bus = bus
        self.process = subprocess.Popen(
            [SYSTEM_PYTHON, FAKE_PORTAL, "--address", bus.address, "--bind", bind],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        check(self.process.stdout.readline().strip() == "ready", "the fake portal (%s)" % bind)

    def control(self, method, *args):
        out = subprocess.run(
            ["gdbus", "call", "--address", self.bus.address, "--dest", CONTROL[0],
             "--object-path", CONTROL[1], "--method", CONTROL[0] + "." + method, *args],
            check=True, capture_output=True, text=True).stdout.strip()
        return ast.literal_eval(out)

    def calls(self, name=None):
        calls = json.loads(self.control("Calls")[0])
        return [c for c in calls if name is None or c["call"] == name]

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class WaylandLauncher:
    """The main window driver in `home`, on `bus`, in what it must take for a
    Wayland session; its standard error (the backend's messages) in a file."""

    def __init__(self, home, bus, url):
        self.home = home
        self.errors = tempfile.NamedTemporaryFile(mode="w+", prefix="korvane-stderr-")
        env = dict(home.env, DBUS_SESSION_BUS_ADDRESS=bus.address,
                   WAYLAND_DISPLAY="wayland-korvane-test", XDG_SESSION_TYPE="wayland")
        self.process = subprocess.Popen([DRIVER, url], stdout=subprocess.DEVNULL,
                                        stderr=self.errors, env=env)
        self.window = wait_for(lambda: main_window_of(self.process.pid), 30,
                               "the main window to show")

    def messages(self):
        with open(self.errors.name, encoding="utf-8", errors="replace") as text:
            return text.read()

    def notice(self):
        return window_named(self.process.pid, NOTICE_TITLE)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        self.errors.close()


def run_log(home):
    path = os.path.join(home.program_folder(), "res", "update.log")
    if not os.path.exists(path):
        return ""
    with open(path, "rb") as log_file:
        return log_file.read().decode("utf-16-le", errors="replace")


def marker(home):
    return os.path.join(home.program_folder(), "res", "bosskey-notice")


def prepare_home(case):
    home = Home()
    case.addCleanup(home.remove)
    settings = os.path.join(home.program_folder(), "res", "systemset.ini")
    os.makedirs(os.path.dirname(settings))
    with open(settings, "wb") as out:
        out.write(SETTINGS.encode("ascii"))
    return home


def dismiss_notice(launcher, picture):
    box = wait_for(launcher.notice, 10, "the boss key notice")
    screenshot(picture)
    activate(box)
    key("Return")
    wait_for(lambda: launcher.notice() is None, 10, "the notice to close")
    log("ok: the notice shown and closed")


def check_not_grabbed(window, what):
    """The boss key pressed in the launcher: only the X11 grab would deliver it."""
    activate(window)
    key("ctrl+shift+b")
    time.sleep(1.0)  # proves the X11 grab no longer hides the launcher within that time
    check(map_state(window) == "IsViewable", what)


class HotkeysThroughThePortal(MainWindowCase):
    def setUp(self):
        self.started(Panel())
        self.server = self.started(PageServer())

    def test_bound_activated_changed_and_gone(self):
        home = prepare_home(self)
        bus = self.started(PrivateBus())
        portal = self.started(FakePortal(bus))
        launcher = self.started(WaylandLauncher(home, bus, self.server.url))
        window = launcher.window
        wait_geometry(window, WORK_AREA, "maximised at start")
        wait_page_painted(window)

        bind = wait_for(lambda: portal.calls("BindShortcuts"), 10, "the shortcuts to be bound")
        shortcuts = {sid: props for sid, props in bind[0]["args"][1]}
        check({sid: props.get("preferred_trigger") for sid, props in shortcuts.items()} ==
              {"boss-key": "CTRL+SHIFT+b", "fullscreen": "F11", "refresh": "F5"},
              "three shortcuts with their triggers: %s" % shortcuts)
        check(all(props.get("description") for props in shortcuts.values()), "each described")
        calls = [c["call"] for c in portal.calls()]
        check(calls[0] == "Register" and portal.calls("Register")[0]["args"][0] ==
              "io.korvane.Launcher", "the app id registered first: %s" % calls)
        wait_for(lambda: 'Global shortcut "boss-key" bound through the portal' in
                 launcher.messages(), 10, "the binding in the messages")

        # The portal delivers the keys now; the X11 grab would deliver them twice.
        check_not_grabbed(window, "the key itself is not grabbed any more")

        portal.control("Activate", "boss-key")
        wait_hidden(window, "the portal's boss key hides the launcher")
        portal.control("Activate", "boss-key")
        wait_shown(window, "and shows it again")

        activate(window)
        loads = self.server.count("/")
        portal.control("Activate", "refresh")
        wait_for(lambda: self.server.count("/") > loads, 10, "the portal's refresh to reload")

        # The user gives the boss key another key: logged; it keeps working.
        portal.control("ChangeTrigger", "boss-key", "Ctrl+Alt+H")
        wait_for(lambda: 'Global shortcut "boss-key" changed by the user: Ctrl+Alt+H' in
                 launcher.messages(), 10, "the change in the messages")
        portal.control("Activate", "boss-key")
        wait_hidden(window, "the changed boss key hides the launcher")
        check(launcher.notice() is None and not os.path.exists(marker(home)),
              "nothing to tell the player while the portal delivers")

        # Hidden by the boss key, the portal goes: the launcher comes back and says why.
        portal.control("Vanish")
        wait_shown(window, "the launcher back when the portal has gone")
        dismiss_notice(launcher, "hotkeys-portal-gone-notice.png")
        check("the portal left the bus" in launcher.messages(), "the vanishing in the messages")
        check(os.path.exists(marker(home)), "the player was told")
        check(run_log(home).count(NOTICE_LOG) == 1, "one run log line")
        activate(window)
        key("ctrl+shift+b")
        wait_hidden(window, "the X11 grab took the boss key over")
        key("ctrl+shift+b")
        wait_shown(window, "and shows the launcher again")

        # The portal comes back: the keys are bound again, in a new session.
        portal.control("Return")
        wait_for(lambda: launcher.messages().count(
            'Global shortcut "boss-key" bound through the portal') == 2, 10,
            "the second binding in the messages")
        check("Global shortcuts portal back on the bus" in launcher.messages(),
              "the return in the messages")
        registers, sessions = portal.calls("Register"), portal.calls("CreateSession")
        check(len(registers) == 2 and len(sessions) == 2 and
              sessions[0]["args"][0]["session_handle_token"] !=
              sessions[1]["args"][0]["session_handle_token"],
              "registered again and a new session: %s" % sessions)
        check(len(portal.calls("BindShortcuts")) == 2, "bound twice")
        check_not_grabbed(window, "the key is not grabbed again")
        portal.control("Activate", "boss-key")
        wait_hidden(window, "the returned portal's boss key hides the launcher")

        # Gone once more, the launcher hidden: back, logged, the player not told twice.
        portal.control("Vanish")
        wait_shown(window, "the launcher back when the portal has gone again")
        wait_for(lambda: run_log(home).count(NOTICE_LOG) == 2, 10, "a second run log line")
        time.sleep(1.5)  # proves no notice opens within that time
        check(launcher.notice() is None, "the player is not told twice")

    def test_refused_or_absent_told_once(self):
        home = prepare_home(self)
        bus = self.started(PrivateBus())
        portal = self.started(FakePortal(bus, bind="cancel"))
        launcher = self.started(WaylandLauncher(home, bus, self.server.url))
        wait_for(lambda: portal.calls("BindShortcuts"), 10, "the portal asked")
        dismiss_notice(launcher, "hotkeys-portal-refused-notice.png")
        check("BindShortcuts cancelled by the user" in launcher.messages(), "the refusal logged")
        check(run_log(home).count(NOTICE_LOG) == 1, "one run log line")
        window = launcher.window
        activate(window)
        key("ctrl+shift+b")
        wait_hidden(window, "the X11 grab delivers the boss key")
        key("ctrl+shift+b")
        wait_shown(window, "and again")
        launcher.stop()
        portal.stop()

        # Next start, no portal at all: told already, logged again.
        launcher = self.started(WaylandLauncher(home, bus, self.server.url))
        wait_for(lambda: "no global shortcuts portal" in launcher.messages(), 10,
                 "no portal in the messages")
        wait_for(lambda: run_log(home).count(NOTICE_LOG) == 2, 10, "a second run log line")
        time.sleep(1.5)  # proves no notice opens within that time
        check(launcher.notice() is None, "the player is not told twice")


if __name__ == "__main__":
    unittest.main()
