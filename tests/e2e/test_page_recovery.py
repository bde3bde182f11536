"""Pages that come back by themselves: while the operator's site does not
answer, the login pop-up and the main window show the launcher's own page (its
skin, the host, a Retry button) and load the page once the site is back; when
the web engine's process of the main window is killed the game page comes
back, three times a minute, and the fourth time the launcher's page shows."""

import http.server
import os
import signal
import socket
import threading
import time
import unittest

import kvtest
import logintest as lt
import mainwnd_e2e as mw
import xdisplay

LOGIN_PAGE = """<!doctype html><html><head><meta charset="utf-8"></head>
<body style="margin:0;background:#2a9d8f"><p>login page</p></body></html>"""


def free_port():
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


class SwitchableSite:
    """An HTTP server on a fixed loopback port that the test takes down and
    brings back; answers `pages` (path without query -> HTML) and counts requests."""

    def __init__(self, port, pages):
        self.port = port
        self.pages = pages
        self.requests = []
        self.server = None
        self.status = 200
        self.base = "http://127.0.0.1:%d" % port

    def start(self):
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                owner.requests.append(self.path)
                body = owner.pages.get(self.path.split("?")[0], "0").encode("utf-8")
                self.send_response(owner.status)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Cache-Control", "no-store")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        http.server.ThreadingHTTPServer.allow_reuse_address = True
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", self.port), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def count(self, path):
        return sum(1 for p in self.requests if p.split("?")[0] == path)

    def stop(self):
        if self.server:
            self.server.shutdown()
            self.server.server_close()
            self.server = None


def own_page_shown(screen, left, top, width, height):
    """The launcher's page: mostly the skin's dark face, with the golden Retry
    button and light text on it; neither a blank page nor the site's."""
    dark = gold = light = white = total = 0
    for y in range(top, top + height, 3):
        for x in range(left, left + width, 3):
            r, g, b = screen.pixel(x, y)
            total += 1
            dark += r < 45 and g < 40 and b < 35
            gold += r > 170 and 110 < g < 230 and b < 140 and r - b > 60
            light += r > 200 and g > 190 and b > 180
            white += r > 245 and g > 245 and b > 245
    return dark > total * 0.5 and gold > 30 and light > 5 and white < total * 0.05


def retry_button_centre(screen, left, top, width, height):
    """The middle of the golden Retry button on the launcher's page."""
    xs, ys = [], []
    for y in range(top, top + height, 2):
        for x in range(left, left + width, 2):
            r, g, b = screen.pixel(x, y)
            if r > 170 and 110 < g < 230 and b < 140 and r - b > 60:
                xs.append(x)
                ys.append(y)
    return (sum(xs) // len(xs), sum(ys) // len(ys)) if xs else None


def teal_share(screen, left, top, width, height):
    teal = total = 0
    for y in range(top, top + height, 7):
        for x in range(left, left + width, 7):
            r, g, b = screen.pixel(x, y)
            total += 1
            teal += abs(r - 0x2a) < 12 and abs(g - 0x9d) < 12 and abs(b - 0x8f) < 12
    return teal / total


def web_processes_of(pid):
    return [child for child, name in kvtest.child_processes(pid)
            if name.startswith("WebKitWebProces")]


class LoginPopupRecovery(unittest.TestCase):
    def setUp(self):
        kvtest.require_binaries(self)
        self.sandbox = lt.LoginSandbox("recovery")
        self.updates = SwitchableSite(free_port(), {"/getClientVersion.php": "0"})
        self.updates.start()
        self.site = SwitchableSite(free_port(), {lt.LOGIN_PATH: LOGIN_PAGE})
        self.launcher = None

    def tearDown(self):
        if self.launcher:
            self.launcher.stop()
        self.site.stop()
        self.updates.stop()
        self.sandbox.cleanup()

    def test_own_page_while_the_site_is_down_then_the_login_page_by_itself(self):
        login_url = self.site.base + lt.LOGIN_PATH
        self.launcher = lt.Launcher(self.sandbox, login_url, self.updates.base)
        popup = lt.wait_for_login_windows()["popup"]
        left, top, width, height = lt.PAGE_AREA

        def shown():
            screen = lt.Screen("recovery-popup-own-page.png")
            return screen if own_page_shown(screen, popup.x + left, popup.y + top, width,
                                            height) else None
        lt.wait_for(shown, 30, "the launcher's own page in the pop-up")
        self.assertEqual(self.updates.count("/getClientVersion.php"), 1,
                         "the version check ran once, before the page was shown")
        messages = self.sandbox.log_messages()
        self.assertTrue(any(m.startswith("Page load failed: " + login_url) for m in messages),
                        messages)

        self.site.start()
        back = time.monotonic()

        def login_page():
            screen = lt.Screen("recovery-popup-login-page.png")
            return teal_share(screen, popup.x + left, popup.y + top, width, height) > 0.8
        lt.wait_for(login_page, 40, "the login page to come by itself")
        self.assertLessEqual(time.monotonic() - back, 40)
        time.sleep(1.0)  # proves no second check comes within that time
        self.assertEqual(self.updates.count("/getClientVersion.php"), 1,
                         "no second version check")
        self.assertIsNone(self.launcher.process.poll(), self.launcher.output())


class MainWindowRecovery(unittest.TestCase):
    def setUp(self):
        kvtest.require_binaries(self)
        self.home = mw.Home()
        os.makedirs(os.path.join(self.home.program_folder(), "res"))
        self.saved_env = dict(os.environ)
        os.environ.update(self.home.env)
        self.site = SwitchableSite(free_port(), {"/": mw.PAGE})
        self.driver = None

    def tearDown(self):
        if self.driver:
            self.driver.stop()
        os.environ.clear()
        os.environ.update(self.saved_env)
        self.site.stop()
        self.home.remove()

    def page_area(self):
        x, y, w, h = mw.geometry(self.driver.window)
        return x, y + mw.STRIP_HEIGHT, w, h - mw.STRIP_HEIGHT

    def wait_own_page(self, name, timeout):
        def shown():
            screen = lt.Screen(name)
            return screen if own_page_shown(screen, *self.page_area()) else None
        return lt.wait_for(shown, timeout, "the launcher's own page below the title strip")

    def wait_game(self, name, timeout):
        def drawn():
            screen = lt.Screen(name)
            x, y, w, h = self.page_area()
            colours = screen.colours(x + 10, y + 10, w - 20, h - 20, step=23)
            return len(colours) > 50 and not own_page_shown(screen, x, y, w, h)
        lt.wait_for(drawn, timeout, "the game page in the main window")

    def log_messages(self):
        path = os.path.join(self.home.program_folder(), "res", "update.log")
        return [line.message for line in kvtest.read_log(path)] if os.path.exists(path) else []

    def test_site_down_then_back_and_killed_web_processes(self):
        self.driver = mw.Driver(self.site.base + "/", own_home=False)
        screen = self.wait_own_page("recovery-main-own-page.png", 30)
        x, y, w, _ = self.page_area()
        strip = screen.colours(x, y - mw.STRIP_HEIGHT + 2, w, mw.STRIP_HEIGHT - 4, step=5)
        self.assertGreater(len(strip), 5, "the title strip is still drawn above the page")

        self.site.start()
        back = time.monotonic()
        self.wait_game("recovery-main-game.png", 40)
        self.assertLessEqual(time.monotonic() - back, 40)

        for kill in range(1, 5):
            processes = lt.wait_for(lambda: web_processes_of(self.driver.pid), 10,
                                    "the main window's web process")
            requests = self.site.count("/")
            for pid in processes:
                os.kill(pid, signal.SIGKILL)
            if kill < 4:
                lt.wait_for(lambda: self.site.count("/") > requests, 10,
                            "the page to be asked for again after kill %d" % kill)
                self.wait_game("recovery-main-after-kill-%d.png" % kill, 10)
            else:
                screen = self.wait_own_page("recovery-main-fourth-kill.png", 10)
                time.sleep(3.0)  # proves no fourth reload comes within that time
                self.assertEqual(self.site.count("/"), requests, "no fourth reload")
                # Retry brings the page back at once.
                centre = retry_button_centre(screen, *self.page_area())
                self.assertIsNotNone(centre)
                xdisplay.click(*centre)
                lt.wait_for(lambda: self.site.count("/") > requests, 10,
                            "the page to be asked for on Retry")
                self.wait_game("recovery-main-after-retry.png", 10)
        terminated = [m for m in self.log_messages() if m.startswith("Web process terminated")]
        self.assertEqual(len(terminated), 4, self.log_messages())
        self.assertTrue(all("reason: crash" in m for m in terminated), terminated)
        self.assertIn("waiting for Retry: " + self.site.base + "/", terminated[-1])
        self.assertTrue(self.driver.alive())

    def test_a_server_error_for_the_page_gets_the_launchers_page_until_it_is_served(self):
        self.site.status = 503
        self.site.start()
        self.driver = mw.Driver(self.site.base + "/", own_home=False)
        self.wait_own_page("recovery-main-http-503.png", 30)
        self.assertGreaterEqual(self.site.count("/"), 1)
        self.site.status = 200
        self.wait_game("recovery-main-after-503.png", 40)
        messages = self.log_messages()
        self.assertTrue(any(m.startswith("Page load failed: " + self.site.base + "/ (HTTP 503)")
                            for m in messages), messages)


if __name__ == "__main__":
    unittest.main()
