"""The ordinary launch in a Wayland session: a headless Weston with XWayland.
Once as the launcher starts by default (on XWayland) and once natively
(GDK_BACKEND=wayland): the login window with its per-pixel-alpha skin, the
pop-up at its offset (natively a part of the login window's own surface), the
login page revealed after the version check, the login, and the game page in
the main window below its title strip. Nothing here asks an X server about
windows: the places come from Weston's screenshots, the navigation from the
sites' own logs. The game window mode, which needs another program's X11
window, ends with its reason natively."""

import http.server
import os
import subprocess
import threading
import unittest

import kvtest
import logintest as lt
import weston
from xdisplay import wait_for

SOURCE_DIR = lt.SOURCE_DIR
# The login page's colour; shown through the pop-up's 250/255 opacity.
PAGE_COLOUR = (40, 170, 110)
PAGE_LEFT, PAGE_TOP, PAGE_WIDTH, PAGE_HEIGHT = lt.PAGE_AREA
TITLE_LEFT_IMAGE = os.path.join(SOURCE_DIR, "res", "png", "203.png")
SKIN_IMAGE = os.path.join(SOURCE_DIR, "res", "png", "319.png")
SKIN_MARK = (28, 300)  # 24 opaque pixels of different colours start here
GAME_REQUEST = "GET /game/play?play_gamecode="
WESTON_SHADOW = 40  # pixels around an X11 window that Weston's shadow may darken

LOGIN_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>login</title>
<style>html, body { margin: 0; height: 100%%; background: rgb%s; }</style></head>
<body>
<form id="login" method="post" action="%s/login/lorvik/check">
<input type="hidden" name="account" value="player1">
<input type="hidden" name="password" value="korvane123">
<input type="hidden" name="server" value="1">
</form>
<script>
 // Logs in once the test says so: the player's typing, without an input device.
 (function ask() {
   fetch('/go').then(function (r) { return r.text(); }).then(function (answer) {
     if (answer === 'go') { document.getElementById('login').submit(); }
     else { setTimeout(ask, 100); }
   }, function () { setTimeout(ask, 100); });
 })();
</script></body></html>
"""


# The run log's line when no desktop portal delivers the boss key.
BOSS_KEY_FOCUS_ONLY = ("Boss key works only while the launcher has the focus: the desktop "
                       "delivers no global shortcuts")


def told_of_the_boss_key(sandbox):
    """Marks the player as told already that the boss key works only while the
    launcher has the focus (these sessions have no desktop portal), so that the
    one-time prompt does not stand over the windows the test looks at."""
    res = os.path.join(sandbox.program_folder, "res")
    os.makedirs(res, exist_ok=True)
    with open(os.path.join(res, "bosskey-notice"), "w", encoding="ascii") as marker:
        marker.write("told\n")


class LoginPage:
    """Serves `template` (LOGIN_PAGE: posting to the demo site) on loopback;
    its '/go' answers "go" once go() was called."""

    def __init__(self, site_base, template=LOGIN_PAGE):
        self.released = threading.Event()
        self.requests = []
        page = (template % (PAGE_COLOUR, site_base)).encode("utf-8")
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                owner.requests.append(self.path)
                body = (b"go" if owner.released.is_set() else b"wait") if self.path == "/go" \
                    else page
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Cache-Control", "no-store")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.url = "http://127.0.0.1:%d%s" % (self.server.server_address[1], lt.LOGIN_PATH)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def go(self):
        self.released.set()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def rgba_rows(path):
    """(width, height, bytes RGBA) of a PNG file."""
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    raw = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True,
                         capture_output=True).stdout
    return int(size[0]), int(size[1]), raw


def close(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


class WestonLaunchCase(unittest.TestCase):
    """An ordinary launch in `compositor`: the demo site, a version server with
    nothing newer, the test's login page and a sandbox, all stopped at the end."""

    def start_launch_servers(self, compositor, page_template, label):
        kvtest.require_binaries(self)
        self.compositor = compositor
        self.addCleanup(self.compositor.stop)
        self.site = lt.DemoSite()
        self.addCleanup(self.site.stop)
        self.versions = lt.VersionServer("0")
        self.versions.release()
        self.addCleanup(self.versions.stop)
        self.page = LoginPage(self.site.base, page_template)
        self.addCleanup(self.page.stop)
        self.sandbox = lt.LoginSandbox(label)
        self.addCleanup(self.sandbox.cleanup)
        told_of_the_boss_key(self.sandbox)

    def launch(self, backend):
        env = self.compositor.client_env(self.sandbox.env, backend)
        launcher = lt.Launcher(self.sandbox, self.page.url, self.versions.base, env=env)
        self.addCleanup(launcher.stop)
        return launcher


class OrdinaryLaunchInWeston(WestonLaunchCase):
    def setUp(self):
        self.start_launch_servers(weston.Weston(), LOGIN_PAGE, "weston")

    def wait_for_login_page(self, name):
        """The screenshot showing the revealed login page, and the page's box."""
        def shown():
            screen = self.compositor.screenshot(name)
            box = screen.find_box(PAGE_COLOUR)
            return (screen, box) if box and box[2:] == (PAGE_WIDTH, PAGE_HEIGHT) else None
        return wait_for(shown, 30, "the login page in the pop-up")

    def find_login_window(self, screen):
        """The login window's top left corner, found by a run of 24 opaque
        pixels of its skin (row 300 from x 28), or None."""
        width, _, skin = rgba_rows(SKIN_IMAGE)
        x, y = SKIN_MARK
        run = [tuple(skin[(y * width + xx) * 4:(y * width + xx) * 4 + 3])
               for xx in range(x, x + 24)]
        found = screen.find_row(run)
        return (found[0] - x, found[1] - y) if found else None

    def check_login_window(self, screen, login, popup, shadow):
        """The skin at `login` outside the pop-up at `popup` and `shadow`
        pixels around it: opaque pixels are the skin's, fully transparent ones
        show the desktop behind (per-pixel alpha); the pop-up's own picture
        above its page (bitmap 318)."""
        background = lt.popup_background()
        band = [(x, y) for y in range(2, PAGE_TOP - 2, 9) for x in range(0, 600, 37)]
        off = [(x, y) for x, y in band
               if not close(screen.pixel(popup[0] + x, popup[1] + y), background[y][x], 12)]
        self.assertLess(len(off), len(band) // 10, "the pop-up's band at %s: %s" % (popup, off))
        width, height, skin = rgba_rows(SKIN_IMAGE)
        opaque_wrong = transparent_wrong = opaque = transparent = 0
        for y in range(0, height, 7):
            for x in range(0, width, 7):
                sx, sy = login[0] + x, login[1] + y
                if popup[0] - shadow <= sx < popup[0] + lt.POPUP_SIZE[0] + shadow and \
                        popup[1] - shadow <= sy < popup[1] + lt.POPUP_SIZE[1] + shadow:
                    continue
                if not (0 <= sx < screen.width and 0 <= sy < screen.height):
                    continue
                at = (y * width + x) * 4
                alpha = skin[at + 3]
                if alpha == 255:
                    opaque += 1
                    opaque_wrong += not close(screen.pixel(sx, sy), skin[at:at + 3], 4)
                elif alpha == 0:
                    transparent += 1
                    transparent_wrong += not close(screen.pixel(sx, sy), weston.BACKGROUND, 2)
        self.assertGreater(opaque, 1000)
        self.assertGreater(transparent, 20)
        # The version label is drawn into the skin near its lower right corner.
        self.assertLess(opaque_wrong, opaque // 100, "skin pixels at %s" % (login,))
        self.assertEqual(transparent_wrong, 0, "see-through pixels of the skin at %s" % (login,))

    def wait_for_game(self, name):
        """The screenshot with the main window's title strip (image 203 at the
        left edge) above a drawn page; the strip's top."""
        width, height, title = rgba_rows(TITLE_LEFT_IMAGE)
        row = height // 2
        expected = [title[(row * width + x) * 4:(row * width + x) * 4 + 3]
                    for x in range(min(width, 60))]

        def drawn():
            screen = self.compositor.screenshot(name)
            if screen.find_box(PAGE_COLOUR, step=8):
                return None  # the login window is still there
            for y in range(row, screen.height - 100):
                if all(close(screen.pixel(x, y), expected[x], 3) for x in range(len(expected))):
                    top = y - row
                    colours = screen.colours(10, top + 40, screen.width - 20,
                                             screen.height - top - 50, step=23)
                    # Drawn all over: nothing of the desktop shows through.
                    if len(colours) > 50 and weston.BACKGROUND not in colours:
                        return screen, top
                    return None
            return None
        return wait_for(drawn, 30, "the game page in the main window")

    def run_ordinary_launch(self, backend, label, placed_by_launcher):
        """`placed_by_launcher`: the pop-up's place over the login window is the
        launcher's own (natively it is part of the login window's surface). On
        XWayland under Weston it is not: Weston's X window manager places
        managed X11 windows itself, whatever place they ask for."""
        launcher = self.launch(backend)
        screen, box = self.wait_for_login_page(label + "-login.png")
        self.assertIn("Finish Update.", self.sandbox.log_messages())
        popup = (box[0] - PAGE_LEFT, box[1] - PAGE_TOP)
        login = self.find_login_window(screen)
        self.assertIsNotNone(login, "the login window's skin on the screen")
        if placed_by_launcher:
            self.assertEqual((popup[0] - login[0], popup[1] - login[1]), lt.POPUP_OFFSET)
            self.check_login_window(screen, login, popup, 0)
        else:
            # A window of its own there, with the shadow Weston draws around it.
            self.check_login_window(screen, login, popup, WESTON_SHADOW)
        self.assertNotIn(GAME_REQUEST, self.site.log())

        self.page.go()
        wait_for(lambda: GAME_REQUEST in self.site.log(), 30, "the game page request")
        _, top = self.wait_for_game(label + "-game.png")
        self.assertEqual(top, 0, "maximised: the strip at the top of the screen")
        log = self.site.log()
        self.assertIn("login accepted for 'player1'", log)
        self.assertEqual(log.count(GAME_REQUEST), 1,
                         "loaded once, by the main window: the login page's navigation was "
                         "cancelled")
        self.assertIsNone(launcher.process.poll(), launcher.output())
        # No desktop portal in this session: the boss key reaches the launcher
        # only while it has the focus, which the run log says.
        wait_for(lambda: BOSS_KEY_FOCUS_ONLY in self.sandbox.log_messages(), 10,
                 "the boss key's reach in the run log")
        return launcher

    def test_through_xwayland_by_default(self):
        launcher = self.run_ordinary_launch(None, "weston-xwayland", False)
        self.assertNotIn("natively on Wayland", launcher.output())

    def test_natively_with_gdk_backend_wayland(self):
        launcher = self.run_ordinary_launch("wayland", "weston-native", True)
        self.assertIn("Running natively on Wayland", launcher.output())


class GameWindowModeInWeston(unittest.TestCase):
    def test_ends_with_its_reason_natively(self):
        kvtest.require_binaries(self)
        compositor = weston.Weston()
        self.addCleanup(compositor.stop)
        with lt.LoginSandbox("weston-gamewnd") as sandbox:
            env = compositor.client_env(sandbox.env, "wayland")
            result = kvtest.run(kvtest.KORVANE_BIN,
                                ["-frameWnd=4194305 -gameurl=http://127.0.0.1:9/"], env, timeout=30)
        self.assertGreaterEqual(result.code, 0, result)
        self.assertIn("on Wayland no program can reach or embed another program's window",
                      result.stderr)
        self.assertNotIn("korvane-CRITICAL", result.stderr)


if __name__ == "__main__":
    unittest.main()
