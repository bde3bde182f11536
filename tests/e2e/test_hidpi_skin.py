"""The launcher on a HiDPI screen (GDK_SCALE=2): the main window's title strip
and buttons and the login window's skin are drawn from the skin's double-size
artwork, pixel for pixel, not from the 1x images scaled up; windows keep their
logical sizes and places (the login pop-up sits in its seat), and a press on a
button where it is drawn reaches that button. Runs on a 2800 x 1700 screen
(tests/CMakeLists.txt), which the login window needs at scale 2."""

import os
import subprocess
import unittest

import kvtest
import logintest as lt
import xdisplay
from mainwnd_e2e import (BUTTONS, STRIP_HEIGHT, Driver, MainWindowCase, PageServer, check, log,
                         screenshot, wait_page_painted)
from xdisplay import geometry, move_pointer, wait_for, work_area

SCALE = 2
PNG_DIR = os.path.join(os.environ.get("KORVANE_SOURCE_DIR", "."), "res", "png")
TOLERANCE = 3  # per channel: rounding of premultiplied blending


def artwork(rid, path=None):
    """The double-size skin image `rid` as (width, height, RGBA bytes)."""
    path = path or os.path.join(PNG_DIR, "%d@2x.png" % rid)
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    raw = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True,
                         capture_output=True).stdout
    return int(size[0]), int(size[1]), raw


def rgba_at(image, x, y):
    width, _, raw = image
    at = (y * width + x) * 4
    return tuple(raw[at:at + 4])


def over(pixel, background):
    """`pixel` (RGBA) blended over an opaque background (RGB)."""
    alpha = pixel[3] / 255
    return tuple(round(c * alpha + b * (1 - alpha)) for c, b in zip(pixel[:3], background))


def mismatches(shot, left, top, expected, width, height):
    """(x, y, seen, expected) of the screen pixels of the area that differ from
    `expected(x, y)` by more than the tolerance."""
    found = []
    for y in range(height):
        for x in range(width):
            seen = shot.pixel(left + x, top + y)
            want = expected(x, y)
            if max(abs(a - b) for a, b in zip(seen, want)) > TOLERANCE:
                found.append((x, y, seen, want))
    return found


class HiDpiSkin(MainWindowCase):
    def setUp(self):
        os.environ["GDK_SCALE"] = str(SCALE)
        self.addCleanup(os.environ.pop, "GDK_SCALE", None)

    def test_login_window_at_scale_2(self):
        kvtest.require_binaries(self)
        sandbox = lt.LoginSandbox("hidpi-login")
        self.addCleanup(sandbox.cleanup)
        site = self.started(lt.DemoSite())
        versions = self.started(lt.VersionServer("0"))
        self.started(lt.Launcher(sandbox, site.base + lt.LOGIN_PATH, versions.base))
        login_size = tuple(SCALE * n for n in lt.LOGIN_SIZE)
        popup_size = tuple(SCALE * n for n in lt.POPUP_SIZE)

        def both():
            shown = lt.visible_windows()
            login = [w for w in shown if w.size == login_size and w.name == lt.CAPTION]
            popup = [w for w in shown if w.size == popup_size]
            return (login[0], popup[0]) if login and popup else None

        login, popup = wait_for(both, 30, "the login window and its pop-up at twice the size")
        check((popup.x - login.x, popup.y - login.y) == tuple(SCALE * n for n in lt.POPUP_OFFSET),
              "the pop-up sits in its seat: %s" % ((popup.x - login.x, popup.y - login.y),))

        # The skin's title over the sky (opaque, left of the pop-up) is the 2x artwork.
        skin = artwork(319)
        area = (140 * SCALE, 125 * SCALE, 200 * SCALE, 65 * SCALE)
        xdisplay.wait_area_settled((login.x + area[0], login.y + area[1], *area[2:]), 20,
                                   "the login skin to be drawn")
        shot = xdisplay.Screenshot("hidpi-login.png")
        log("screenshot", shot.path)
        wrong = mismatches(shot, login.x + area[0], login.y + area[1],
                           lambda px, py: rgba_at(skin, area[0] + px, area[1] + py)[:3], *area[2:])
        check(not wrong, "the login skin's title is the 2x artwork (%d pixels differ%s)"
              % (len(wrong), ", first %s" % (wrong[0],) if wrong else ""))

        # The pop-up's caption is its 2x bitmap, shown at opacity 250 over the skin.
        face = artwork(318, os.path.join(PNG_DIR, os.pardir, "bitmap", "318@2x.png"))
        seat = tuple(SCALE * n for n in lt.POPUP_OFFSET)
        caption = (36 * SCALE, 8 * SCALE, 180 * SCALE, 30 * SCALE)

        def through_opacity(px, py):
            top = rgba_at(face, caption[0] + px, caption[1] + py)[:3] + (250,)
            return over(top, rgba_at(skin, seat[0] + caption[0] + px, seat[1] + caption[1] + py))

        wrong = mismatches(shot, popup.x + caption[0], popup.y + caption[1], through_opacity,
                           *caption[2:])
        check(not wrong, "the pop-up's caption is its 2x bitmap (%d pixels differ%s)"
              % (len(wrong), ", first %s" % (wrong[0],) if wrong else ""))

    def test_title_strip_and_buttons_at_scale_2(self):
        server = PageServer()
        self.started(server)
        driver = Driver(server.url)
        self.started(driver)
        window = driver.window

        # Logical sizes: maximised to the work area, which the X server reports in
        # device pixels; the strip is 30 logical (60 device) pixels high.
        area = work_area()
        xdisplay.wait_geometry(window, area, "maximised to the work area")
        x, y, width, _ = geometry(window)
        logical_width = width // SCALE
        wait_page_painted(window)
        move_pointer(x + width // 2, y + 400)  # away from every button
        strip = (x, y, width, STRIP_HEIGHT * SCALE)
        xdisplay.wait_area_settled(strip, 20, "the title strip to be drawn")
        shot = xdisplay.Screenshot("hidpi-mainwnd.png")
        log("screenshot", shot.path)

        # The strip's left piece (the emblem and the title text) is opaque: the
        # screen shows the 2x artwork's own pixels.
        left = artwork(203)
        check(left[:2] == (203 * SCALE, STRIP_HEIGHT * SCALE), "the 2x left piece is 406 x 60")
        wrong = mismatches(shot, x, y, lambda px, py: rgba_at(left, px, py)[:3], left[0], left[1])
        check(not wrong, "the title strip's left piece is the 2x artwork (%d pixels differ%s)"
              % (len(wrong), ", first %s" % (wrong[0],) if wrong else ""))

        # The boss-key button: its 2x normal image over the strip's middle tile,
        # which lies behind it.
        tile = artwork(172)
        button = artwork(223)
        from_right, button_width, button_height = BUTTONS[1005]
        bx = x + (logical_width - from_right) * SCALE
        by = y + 3 * SCALE
        check(button[:2] == (button_width * SCALE, button_height * SCALE),
              "the 2x boss-key image is %d x %d" % button[:2])

        def composed(px, py):
            return over(rgba_at(button, px, py), rgba_at(tile, (bx - x + px) % tile[0], 3 * SCALE + py))

        wrong = mismatches(shot, bx, by, composed, button[0], button[1])
        check(not wrong, "the boss-key button is its 2x artwork over the strip (%d pixels differ%s)"
              % (len(wrong), ", first %s" % (wrong[0],) if wrong else ""))

        # Hit-testing follows the drawing: a press in the middle of the drawn
        # refresh button reloads the page.
        from_right, button_width, button_height = BUTTONS[1021]
        before = server.count("/")
        xdisplay.click(x + (logical_width - from_right) * SCALE + button_width * SCALE // 2,
                       y + (3 + button_height // 2) * SCALE)
        wait_for(lambda: server.count("/") > before, 15, "the refresh button to reload the page")
        log("ok: the refresh button takes the press where it is drawn")
        screenshot("hidpi-mainwnd-after-refresh.png")


if __name__ == "__main__":
    unittest.main()
