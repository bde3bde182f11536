"""Every window the launcher maps carries the WM_CLASS its desktop entries name
as StartupWMClass ("korvane", "Korvane"), whatever the executable is called, so
that docks group the login window, the pop-up, the main window and the prompts
under one entry. (The whole way from the login to the main window is covered by
test_login.)"""

import os
import re
import shutil
import subprocess
import unittest

import installtest
import kvtest
import logintest as lt
import mainwnd_e2e

EXPECTED = 'WM_CLASS(STRING) = "korvane", "Korvane"'


def managed_windows():
    """The client windows the window manager manages (_NET_CLIENT_LIST). The
    test's display shows nothing but the launcher under test."""
    listing = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], capture_output=True,
                             text=True).stdout
    return {int(wid, 16) for wid in re.findall(r"0x[0-9a-fA-F]+", listing)}


def window_class(wid):
    return subprocess.run(["xprop", "-id", wid, "WM_CLASS"], capture_output=True,
                          text=True).stdout.strip()


class WindowClass(lt.LoginCase):
    label = "window-class"

    def setUp(self):
        super().setUp()
        self.site = self.stopped_at_end(lt.DemoSite())

    def assert_classes(self, expected_ids, stage):
        managed = managed_windows()
        for wid in expected_ids:
            self.assertIn(int(wid), managed, "%s: window %s is not managed" % (stage, wid))
        for wid in sorted(managed):
            self.assertEqual(window_class(str(wid)), EXPECTED, "%s: window %s" % (stage, wid))
        return managed

    def test_login_window_and_pop_up_of_a_renamed_executable(self):
        # GTK would name the class after the file: it must not follow the file name.
        renamed = os.path.join(self.sandbox.root, "launcher-copy")
        shutil.copy2(kvtest.KORVANE_BIN, renamed)
        self.launch(self.site.base + lt.LOGIN_PATH, self.site.base, binary=renamed)
        login = lt.wait_for_login_windows()["login"]
        # The pop-up has no name to find it by: the two managed windows are it and the login window.
        self.assertEqual(len(self.assert_classes([login.id], "login")), 2)

    def test_main_window(self):
        # The main window as the login opens it, from the main-window driver
        # (the same window code and backend), showing a loopback page.
        server = mainwnd_e2e.PageServer()
        self.addCleanup(server.stop)
        driver = mainwnd_e2e.Driver(server.url)
        self.addCleanup(driver.stop)
        self.assertEqual(len(self.assert_classes([driver.window], "main window")), 1)

    def test_uninstall_question(self):
        env = dict(self.sandbox.env, GDK_BACKEND="x11")
        process = subprocess.Popen([kvtest.KORVANE_BIN, "-u"], env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            box = installtest.find_window("^卸载$")
            self.assertEqual(len(self.assert_classes([box], "uninstall question")), 1)
            installtest.press_key(box, "Escape")  # refused: nothing is removed
            self.assertEqual(process.wait(timeout=20), 0)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()


if __name__ == "__main__":
    unittest.main()
