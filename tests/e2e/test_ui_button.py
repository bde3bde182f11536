"""A skinned button on the real backend: hover brightening, clicks (two quick
clicks are two clicks) and its tooltip after the 2000 ms delay."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import skin_e2e as e2e  # noqa: E402
import xdisplay as xd  # noqa: E402

HINT = "全屏/取消全屏（快捷键F11）"


class ButtonTest(unittest.TestCase):
    def setUp(self):
        self.driver = e2e.Driver("button")
        main = xd.find_window("^korvane-driver-main$")
        xd.wait_managed(main)
        x, y, _, _ = xd.geometry(main)
        self.button = (x + 150, y + 80, 59, 24)
        xd.move_pointer(x + 5, y + 190)
        xd.wait_area_settled(self.button, 10, "the button drawn as it is without the pointer")

    def tearDown(self):
        self.driver.stop()

    def picture(self, name):
        bx, by, bw, bh = self.button
        shot = xd.Screenshot(name)
        return [shot.pixel(bx + i, by + j) for j in range(bh) for i in range(bw)]

    def test_hover_brightens_and_tooltip_follows_the_delay(self):
        normal = self.picture("button_normal.png")
        bx, by, bw, bh = self.button
        before = xd.area_pixels(*self.button)
        xd.move_pointer(bx + bw // 2, by + bh // 2)
        started = time.monotonic()
        xd.wait_area_changed(self.button, before, 5, "the button to light up")
        xd.wait_area_settled(self.button, 5, "the lit button")
        hover = self.picture("button_hover.png")
        brighter = sum(sum(h) > sum(n) for h, n in zip(hover, normal))
        self.assertGreater(brighter, len(normal) // 2, "the hover picture is brighter")
        self.assertTrue(all(sum(h) >= sum(n) - 3 for h, n in zip(hover, normal)))
        tip = xd.find_window("^" + HINT + "$", timeout=6)
        self.assertGreaterEqual(time.monotonic() - started, 1.9, "not before the delay")
        tx, ty, _, _ = xd.geometry(tip)
        self.assertGreater(ty, by, "below the pointer")
        xd.Screenshot("button_tooltip.png")
        xd.move_pointer(bx - 60, by + 80)
        xd.wait_for(lambda: not xd.visible_windows("^" + HINT + "$"), 5, "the tooltip to go")

    def test_clicks(self):
        bx, by, bw, bh = self.button
        xd.click(bx + 10, by + 10)
        self.driver.wait_line("^command 1004$")
        xd.click(bx + 10, by + 10, repeat=2)
        xd.wait_for(lambda: self.driver.output().count("command 1004") == 3, 5, "two more clicks")
        xd.click(bx - 30, by + 10)
        time.sleep(0.3)  # proves no click on the button comes within that time
        self.assertEqual(self.driver.output().count("command 1004"), 3)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], exit=True)
