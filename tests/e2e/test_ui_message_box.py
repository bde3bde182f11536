"""The skinned message box on the real backend: each answer from keys and
clicks, dragging by its face, and a screenshot that shows it whole."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import skin_e2e as e2e  # noqa: E402
import xdisplay as xd  # noqa: E402

TITLE = "关闭提示"
MESSAGE = "是否退出《Korvane》登入器？"


def open_box(**env):
    """The box once the window manager has shown it (a visible window has been
    placed) and it holds the focus, so keys reach it."""
    driver = e2e.Driver("messagebox", TITLE, MESSAGE, env=env)
    window = xd.find_window("^" + TITLE + "$")
    xd.wait_for(lambda: xd.focused_window() == window, what="the box to take the focus")
    return driver, window


class MessageBoxTest(unittest.TestCase):
    def test_answers(self):
        # (case, action given the box's screen corner, expected result)
        cases = [
            ("Enter", lambda x, y: xd.key("Return"), 1),
            ("Escape", lambda x, y: xd.key("Escape"), 2),
            ("OK button", lambda x, y: xd.click(x + 36 + 41, y + 66 + 17), 1),
            ("Cancel button", lambda x, y: xd.click(x + 138 + 41, y + 66 + 17), 2),
            ("close cross", lambda x, y: xd.click(x + 237 + 4, y + 10 + 4), 2),
            ("Alt+F4", lambda x, y: xd.key("alt+F4"), 2),
        ]
        for name, action, expected in cases:
            with self.subTest(name):
                driver, window = open_box()
                with driver:
                    x, y, _, _ = xd.geometry(window)
                    action(x, y)
                    line = driver.wait_line(r"^result \d+$")
                    self.assertEqual(line, "result %d" % expected, name)

    def test_placed_at_the_owners_corner_and_sized(self):
        driver, window = open_box()
        with driver:
            owner = xd.geometry(xd.find_window("^korvane-driver-main$"))
            box = xd.geometry(window)
            self.assertEqual(box, (owner[0], owner[1], 256, 110))
            xd.key("Escape")
            driver.wait_line(r"^result")

    def test_dragged_by_its_face(self):
        driver, window = open_box()
        with driver:
            x, y, _, _ = xd.geometry(window)
            xd.drag(x + 128, y + 50, 120, 80, follows=window, tolerance=4)
            moved = xd.wait_for(lambda: xd.geometry(window)[0] != x and xd.geometry(window),
                                 5, "the box to move")
            self.assertLessEqual(abs(moved[0] - (x + 120)), 4)
            self.assertLessEqual(abs(moved[1] - (y + 80)), 4)
            xd.key("Return")
            self.assertEqual(driver.wait_line(r"^result"), "result 1")

    def test_screenshot_shows_the_whole_box(self):
        driver, window = open_box()
        with driver:
            x, y, w, h = xd.geometry(window)
            suffix = "" if e2e.compositor_running() else "_no_compositor"

            def title_drawn():
                shot = xd.Screenshot("message_box%s.png" % suffix)
                title = shot.colours(x + 78, y + 8, 100, 25)
                return any(e2e.near(c, (255, 255, 255), 2) for c in title) and shot

            # Shown is not yet drawn: the picture is taken once the title is there.
            shot = xd.wait_for(title_drawn, what="the box drawn")
            self.assertLess(shot.dark_share(x, y, w, h, limit=4), 0.05, "no black areas")
            self.assertGreater(len(shot.colours(x, y, w, h)), 50, "a skinned face, not empty")
            # The message's (pinkish white) ink where it belongs.
            text = shot.colours(x + 28, y + 35, 200, 30)
            self.assertTrue(any(e2e.near(c, (255, 236, 247), 2) for c in text))
            xd.key("Escape")
            driver.wait_line(r"^result")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], exit=True)
