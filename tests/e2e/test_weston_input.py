"""The launcher in a Wayland session with a player at the keyboard and mouse,
natively (GDK_BACKEND=wayland) and on XWayland: Weston runs as a client of an
Xvfb of its own and takes that server's pointer and keyboard, which xdotool
drives (the headless backend has no input devices). Typing into the login
page, where the pop-up's key filter drops Space (natively the pop-up is part
of the login window's surface), then a title button's tooltip, the main
window's states by its title buttons, a drag of its strip and the exit prompt,
and natively the veil and minimising. Places come from Weston's screenshots,
except the tooltip's on XWayland."""

import os
import subprocess
import unittest

import logintest as lt
import test_weston_launch as wl
import weston
from mainwnd_e2e import BUTTONS, RESTORED_SIZE
from xdisplay import wait_for

# The login page: two fields and a button at fixed places in the page.
TYPED_LOGIN_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>login</title>
<style>html, body { margin: 0; height: 100%%; background: rgb%s; }
 input, button { position: absolute; left: 100px; width: 300px; height: 40px; font-size: 20px; }
</style></head>
<body>
<form method="post" action="%s/login/lorvik/check">
<input id="account" name="account" style="top: 60px">
<input id="password" name="password" type="password" style="top: 160px">
<input type="hidden" name="server" value="1">
<button type="submit" style="top: 260px">login</button>
</form>
<script>
for (const field of document.querySelectorAll("input:not([type=hidden])")) {
  const tell = (what) => fetch("/seen/" + field.id + "/" + what);
  field.addEventListener("focus", () => tell("focus"));
  field.addEventListener("input", () => tell(field.value.length));
}
</script></body></html>
"""
ACCOUNT_FIELD = (250, 80)
PASSWORD_FIELD = (250, 180)
STRIP_HEIGHT = 30
TOOLTIP_BACKGROUND = (0xFF, 0xFF, 0xE1)
TOOLTIP_BELOW_POINTER = 20


def image_run(path, x, y, length):
    """`length` pixels (RGB) of the image at `path` from (x, y)."""
    width, _, rgba = wl.rgba_rows(path)
    return [tuple(rgba[(y * width + xx) * 4:(y * width + xx) * 4 + 3])
            for xx in range(x, x + length)]


# The message box's Cancel button (image 312 at its natural size): 16 opaque
# pixels of several colours in its middle row.
CANCEL_RUN = image_run(os.path.join(wl.SOURCE_DIR, "res", "png", "312.png"), 14, 17, 16)
MESSAGE_BOX_SIZE = (256, 110)
# Files put into the web cache before it is cleared (as tests/e2e/test_mainwnd_cache.py).
JUNK_FOLDERS = 150
JUNK_FILES = 200


def title_row(path):
    """The middle row's first 24 pixels of a title image, and its width."""
    width, height, rgba = wl.rgba_rows(path)
    row = height // 2
    return [tuple(rgba[(row * width + x) * 4:(row * width + x) * 4 + 3])
            for x in range(24)], width, row


class WithInput(wl.WestonLaunchCase):
    def setUp(self):
        self.x = weston.XServer()
        self.addCleanup(self.x.stop)
        self.start_launch_servers(weston.Weston(x_display=self.x.display), TYPED_LOGIN_PAGE,
                                  "weston-input")
        self.left = title_row(os.path.join(wl.SOURCE_DIR, "res", "png", "203.png"))
        self.right = title_row(os.path.join(wl.SOURCE_DIR, "res", "png", "206.png"))
        # Into Weston's window from outside, so that it follows the pointer.
        outside = weston.XServer.MARGIN // 2
        self.xdotool("mousemove", "--sync", str(weston.SCREEN[0] + outside),
                     str(weston.SCREEN[1] + outside))
        self.pointer_to_the_middle()

    def pointer_to_the_middle(self):
        self.xdotool("mousemove", "--sync", str(weston.SCREEN[0] // 2), str(weston.SCREEN[1] // 2))

    def xdotool(self, *args):
        # (xdotool's "mousemove --sync" to where the pointer already is waits
        # in vain: every move here goes somewhere else.)
        subprocess.run(["xdotool", *args], env=self.x.env(), check=True, capture_output=True)

    def click(self, x, y):
        self.xdotool("mousemove", "--sync", str(x), str(y))
        self.xdotool("click", "1")

    def strip(self, name):
        """(x, y, width) of the main window's title strip on the screen, or None."""
        screen = self.compositor.screenshot(name)
        pixels, _, row = self.left
        left = screen.find_row(pixels)
        if left is None:
            return None
        right_pixels, right_width, right_row = self.right
        start = ((left[1] - row + right_row) * screen.width + left[0]) * 3
        right = screen.find_row(right_pixels, start)
        if right is None or right[1] != left[1] - row + right_row:
            return None
        return left[0], left[1] - row, right[0] + right_width - left[0]

    def wait_strip(self, expected, what, name):
        return wait_for(lambda: (lambda s: s if s and expected(s) else None)(self.strip(name)),
                        20, what)

    def button(self, strip, button_id):
        x, y, width = strip
        from_right, w, h = BUTTONS[button_id]
        return x + width - from_right + w // 2, y + 3 + h // 2

    def clear_cache_under_the_veil(self, label, maximised):
        """Natively the veil is part of the main window's surface. Plenty of
        files in the web cache keep it up long enough to be seen; the strip
        does not show through it as it is. (On XWayland the veil is a window
        of its own, which Weston's X window manager places itself, off by its
        frames' shadow margin; there the clearing ended within a quarter of a
        second, before a screenshot caught it.)"""
        screen_width = weston.SCREEN[0]
        junk = os.path.join(self.sandbox.program_folder, "webcache", "junk")
        for folder in range(JUNK_FOLDERS):
            path = os.path.join(junk, "%03d" % folder)
            os.makedirs(path)
            for name in range(JUNK_FILES):
                with open(os.path.join(path, "f%03d" % name), "wb") as out:
                    out.write(b"x" * 100)
        self.click(*self.button(maximised, 1030))
        wait_for(lambda: self.strip(label + "-veil.png") is None, 20, "the veil")
        wait_for(lambda: not os.path.exists(junk), 60, "the cache to be cleared")
        self.wait_strip(lambda s: s == (0, 0, screen_width), "the veil gone",
                        label + "-veil-gone.png")

    def x_query(self, *args):
        """xdotool's answer on the XWayland display."""
        return subprocess.run(["xdotool", *args], env=self.compositor.client_env(),
                              capture_output=True, text=True, check=False).stdout

    def minimise_and_back(self, label, maximised):
        """Minimised by its button, the window leaves the screen; Weston's
        window switcher (Super+Tab) brings it back as it was, maximised. (On
        XWayland Weston's X window manager ignores a request to minimise,
        xdotool's as the launcher's.)"""
        self.click(*self.button(maximised, 1003))
        wait_for(lambda: self.compositor.screenshot(label + "-minimised.png").find_row(
            self.left[0]) is None, 20, "the window minimised")
        # Off the place of the minimise button, whose hover picture would hide
        # the strip's right end when the window is back.
        self.pointer_to_the_middle()
        self.xdotool("key", "super+Tab")
        self.wait_strip(lambda s: s == maximised, "the window back, maximised", label + "-back.png")

    def tooltip(self, backend, name):
        """(x, y, width, height) of the shown tooltip, border included, or None.
        Natively it is found on the screen by its background. On XWayland the
        X server is asked: the tooltip is an override-redirect window of 24
        bits, whose undefined fourth byte reaches Weston's picture as alpha, so
        the screenshot holds its pixels as transparent."""
        screen = self.compositor.screenshot(name)
        if backend == "wayland":
            box = screen.find_box(TOOLTIP_BACKGROUND, tolerance=2)
            return box and (box[0] - 1, box[1] - 1, box[2] + 2, box[3] + 2)
        windows = self.x_query("search", "--onlyvisible", "--name", "快捷键F11").split()
        if len(windows) != 1:
            return None
        shape = self.x_query("getwindowgeometry", "--shell", windows[0])
        values = dict(line.split("=", 1) for line in shape.split())
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def type_into(self, field, page, place, keys, value):
        """Clicks the page's field at `place` and types `keys` once the page
        reports the field focused, then waits for the page to report `value`'s
        length in it. WebKit hands mouse and key events to the page in queues
        of their own: a key typed before the page took the click reaches the
        field focused before (or none), and a click before the page took
        the last keys moves them into the next field."""
        seen = "/seen/%s/" % field
        self.click(page[0] + place[0], page[1] + place[1])
        wait_for(lambda: seen + "focus" in self.page.requests, 20, "the focus in the " + field)
        self.xdotool("type", "--delay", "40", keys)
        wait_for(lambda: seen + str(len(value)) in self.page.requests, 20,
                 "%d characters in the %s" % (len(value), field))

    def test_natively(self):
        self.login_by_keyboard_then_states_by_the_title_buttons("wayland", "input")

    def test_through_xwayland(self):
        self.login_by_keyboard_then_states_by_the_title_buttons(None, "input-xwayland")

    def login_by_keyboard_then_states_by_the_title_buttons(self, backend, label):
        launcher = self.launch(backend)

        def shown():
            box = self.compositor.screenshot(label + "-login.png").find_box(wl.PAGE_COLOUR)
            return box if box and box[2:] == (wl.PAGE_WIDTH, wl.PAGE_HEIGHT) else None
        page = wait_for(shown, 30, "the login page in the pop-up")

        # A space typed into the account field is dropped by the pop-up.
        self.type_into("account", page, ACCOUNT_FIELD, "play er1", lt.ACCOUNT)
        self.type_into("password", page, PASSWORD_FIELD, lt.PASSWORD, lt.PASSWORD)
        self.compositor.screenshot(label + "-typed.png")
        self.xdotool("key", "Return")
        wait_for(lambda: wl.GAME_REQUEST in self.site.log(), 30, "the game page request")
        self.assertIn("login accepted for 'player1'", self.site.log())

        screen_width = weston.SCREEN[0]
        maximised = self.wait_strip(lambda s: s == (0, 0, screen_width),
                                    "the maximised main window", label + "-maximised.png")

        # The fullscreen button's tooltip, below the pointer, kept inside the
        # screen at its right edge; it goes when the pointer leaves the button.
        # (Weston's X window manager moves an override-redirect window down by
        # its frames' shadow margin, so on XWayland it shows lower than asked.)
        pointer = self.button(maximised, 1004)
        self.xdotool("mousemove", "--sync", *map(str, pointer))
        x, y, width, _ = wait_for(lambda: self.tooltip(backend, label + "-tooltip.png"), 20,
                                  "the tooltip")
        self.assertEqual(x + width, screen_width)
        if backend == "wayland":
            self.assertEqual(y, pointer[1] + TOOLTIP_BELOW_POINTER)
        else:
            self.assertGreaterEqual(y, pointer[1] + TOOLTIP_BELOW_POINTER)
        self.pointer_to_the_middle()
        wait_for(lambda: self.tooltip(backend, label + "-tooltip-gone.png") is None, 20,
                 "the tooltip gone")

        # Restore: 1000 pixels wide, wherever the compositor puts it.
        self.click(*self.button(maximised, 1002))
        restored = self.wait_strip(lambda s: s[2] == RESTORED_SIZE[0],
                                   "the restored main window", label + "-restored.png")

        # A drag of the strip moves the restored window by as much. The move
        # starts once the compositor has the client's request; a motion it saw
        # before is not followed, so the pointer wiggles by a pixel at the end
        # until the window is there, and only then is released.
        x, y = restored[0] + 300, restored[1] + 15
        self.xdotool("mousemove", "--sync", str(x), str(y))
        self.xdotool("mousedown", "1")
        for step in range(1, 11):
            self.xdotool("mousemove", "--sync", str(x + 6 * step), str(y + 4 * step))
        dragged = (restored[0] + 60, restored[1] + 40, RESTORED_SIZE[0])
        wiggle = [0]

        def followed():
            if self.strip(label + "-dragged.png") == dragged:
                return True
            wiggle[0] ^= 1
            self.xdotool("mousemove", "--sync", str(x + 60 - wiggle[0]), str(y + 40))
            return False
        wait_for(followed, 20, "the dragged main window")  # the pointer is at x + 60 then
        self.xdotool("mouseup", "1")

        # Maximise again.
        self.click(*self.button(dragged, 1008))
        maximised = self.wait_strip(lambda s: s == (0, 0, screen_width),
                                    "the main window maximised again", label + "-maximised-2.png")

        # The exit prompt; Escape answers it. Natively it is part of the main
        # window's surface, at the top left corner of its client area.
        self.click(*self.button(maximised, 1001))
        cancel = wait_for(lambda: self.compositor.screenshot(label + "-prompt.png").find_row(
            CANCEL_RUN), 20, "the exit prompt")
        if backend == "wayland":
            self.assertLess(cancel[0], MESSAGE_BOX_SIZE[0])
            self.assertLess(cancel[1], MESSAGE_BOX_SIZE[1])
        self.xdotool("key", "Escape")
        wait_for(lambda: self.compositor.screenshot(label + "-prompt-gone.png").find_row(
            CANCEL_RUN) is None, 20, "the prompt gone")
        self.wait_strip(lambda s: s == (0, 0, screen_width), "the strip after the prompt",
                        label + "-prompt-gone.png")
        self.assertIsNone(launcher.process.poll(), launcher.output())

        if backend == "wayland":
            self.clear_cache_under_the_veil(label, maximised)

        # Fullscreen: no strip left, the page covers the whole screen.
        self.click(*self.button(maximised, 1004))

        def fullscreen():
            screen = self.compositor.screenshot(label + "-fullscreen.png")
            if screen.find_row(self.left[0]) is not None:
                return None
            colours = screen.colours(0, 0, screen.width, STRIP_HEIGHT, step=7)
            return weston.BACKGROUND not in colours and len(colours) > 5
        wait_for(fullscreen, 20, "the fullscreen page")

        # The fullscreen hotkey of the shipped settings (F11) leaves it again:
        # on XWayland through the X11 grab, natively as a key of the launcher's
        # own window, as no program may grab keys there.
        self.xdotool("key", "F11")
        self.wait_strip(lambda s: s == (0, 0, screen_width), "the strip after leaving fullscreen",
                        label + "-fullscreen-left.png")
        self.assertIsNone(launcher.process.poll(), launcher.output())

        if backend == "wayland":
            self.minimise_and_back(label, maximised)


if __name__ == "__main__":
    unittest.main()
