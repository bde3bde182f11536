"""The main window while the first answer for its page is awaited: the page
area shows a blank white page, as a browser does, not the black of a view the
engine has not drawn yet; the page replaces it once it arrives."""

import threading
import unittest

import xdisplay
from mainwnd_e2e import (STRIP_HEIGHT, Driver, MainWindowCase, PageServer, check, log,
                         wait_page_painted)
from xdisplay import Screenshot, geometry, wait_for

WHITE = (255, 255, 255)


class HeldPageServer(PageServer):
    """The test page server, but the page is answered only once released."""

    def __init__(self):
        self.released = threading.Event()
        super().__init__()

    def respond(self, path, cookies):
        if path == "/":
            self.released.wait(60)
        return super().respond(path, cookies)

    def stop(self):
        self.released.set()  # lets a held answer end, so the server can stop
        super().stop()


class FirstLoad(MainWindowCase):
    def test_blank_white_page_until_the_page_arrives(self):
        server = HeldPageServer()
        self.started(server)
        driver = Driver(server.url)
        self.started(driver)
        window = driver.window
        wait_for(lambda: server.count("/") >= 1, 30, "the page to be asked for")

        x, y, width, height = geometry(window)
        page_area = (x, y + STRIP_HEIGHT, width, height - STRIP_HEIGHT)
        # The window draws its strip and the view in one go: once the strip is
        # there, so is what the view shows.
        xdisplay.wait_area_settled((x, y, width, STRIP_HEIGHT), 10, "the title strip to be drawn")
        waiting = Screenshot("mainwnd-first-load-waiting.png")
        seen = waiting.colours(*page_area, step=37)
        check(seen == {WHITE}, "the page area is blank white while the page is awaited: %s"
              % sorted(seen)[:5])

        server.released.set()
        wait_page_painted(window, "the page once it has arrived")
        loaded = Screenshot("mainwnd-first-load-loaded.png")
        # The lower half holds only the page's gradient (its white text is at the top).
        lower_half = (x, y + height // 2, width, height // 2)
        check(WHITE not in loaded.colours(*lower_half, step=37),
              "the page's own background has replaced the blank page")
        log("ok: blank white while awaited, the page after")


if __name__ == "__main__":
    unittest.main()
