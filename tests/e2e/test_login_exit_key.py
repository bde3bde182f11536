"""Alt+F4 asks whether to leave even where the window manager has no binding
for it and lets the key through to the focused login window."""

import os
import subprocess
import tempfile
import unittest

import logintest as lt
import xdisplay
from test_login_exit import BOX_SIZE, message_box

WM_CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data",
                         "openbox-without-keys.xml")


class ExitKeyPastTheWindowManager(lt.LoginCase):
    label = "login-exit-key"

    def setUp(self):
        super().setUp()
        # This display's window manager, replaced by one without key bindings
        # (it runs its --startup command once it is fully up).
        ready = os.path.join(tempfile.mkdtemp(dir=lt.OUTPUT), "ready")
        wm = subprocess.Popen(["openbox", "--replace", "--config-file", WM_CONFIG,
                               "--startup", "touch " + ready],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(wm.wait, 10)
        self.addCleanup(wm.terminate)
        lt.wait_for(lambda: os.path.exists(ready), 10, "openbox without key bindings")
        self.site = self.stopped_at_end(lt.DemoSite())

    def test_alt_f4_reaching_the_window_asks(self):
        self.launch(self.site.base + lt.LOGIN_PATH, self.site.base)
        login = lt.wait_for_login_windows()["login"]
        xdisplay.wait_managed(login.id)
        xdisplay.activate(login.id)
        lt.xdotool("key", "--clearmodifiers", "alt+F4")
        box = lt.wait_for(message_box, 20, "the exit question")
        self.assertEqual(box.size, BOX_SIZE)
        lt.xdotool("key", "Escape")  # declined
        lt.wait_for(lambda: message_box() is None, 20, "the question to close")
        self.assertIsNone(self.launcher.process.poll())


if __name__ == "__main__":
    unittest.main()
