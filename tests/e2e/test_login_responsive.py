"""The login windows stay responsive while the update server is asked and a new
build comes down: with a version server that takes the request and never
answers, Alt+F4 brings up the exit question at once and the page is revealed
when the check's time limit has run out; a slow download shows its progress in
the pop-up in place of the collapsed page."""

import os
import socket
import sys
import threading
import time
import traceback
import unittest

import logintest as lt
import xdisplay

BOX_SIZE = (256, 110)
# The version check gives up 15 s after its request; the page shows soon after.
CHECK_DEADLINE = 15.0
REVEAL_LIMIT = 20.0
PROMPT_LIMIT = 2.0
REVEALED = "login page revealed: the update check has ended"


def message_box():
    boxes = [w for w in lt.visible_windows() if w.size == BOX_SIZE]
    return boxes[0] if boxes else None


class LoopbackServer:
    """Listens on an ephemeral loopback port and hands each connection, with
    its request head already read, to answer() on a thread of its own."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.base = "http://127.0.0.1:%d" % self.listener.getsockname()[1]
        self.connections = []
        self.stopped = False
        self.serving = threading.Thread(target=self._serve, daemon=True)
        self.serving.start()

    def _serve(self):
        while not self.stopped:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                if not self.stopped:
                    traceback.print_exc()
                return
            self.connections.append(connection)
            threading.Thread(target=self._read_head, args=(connection,), daemon=True).start()

    def _read_head(self, connection):
        try:
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = connection.recv(4096)
                if not chunk:
                    print("loopback server: a connection closed before its request head",
                          file=sys.stderr)
                    return
                data += chunk
            self.answer(connection, data.split(b"\r\n")[0].decode())
        except Exception:
            # A failure here would otherwise only show as the launcher's
            # "Empty reply from server" or a stall.
            traceback.print_exc()
            raise

    def answer(self, connection, request_line):
        raise NotImplementedError

    def stop(self):
        """Returns once the accepting thread has ended. A close() alone does
        not wake it from accept(), and such a leftover thread was seen taking
        the next test's download connection (whose listener had been given
        the same descriptor number) and dropping it unanswered."""
        self.stopped = True
        self.listener.shutdown(socket.SHUT_RDWR)  # accept() fails at once
        self.serving.join()
        self.listener.close()
        for connection in self.connections:
            connection.close()


class SilentServer(LoopbackServer):
    """Reads the requests and never answers."""

    def __init__(self):
        self.requests = []  # (monotonic time, first request line)
        super().__init__()

    def answer(self, connection, request_line):
        self.requests.append((time.monotonic(), request_line))


class SlowUpdateServer(LoopbackServer):
    """Names a download in its reply to the version request and sends that
    download slowly: a newer build, in pieces of `piece` every `pause` seconds,
    holding after the first half until resume() (the launcher gives up only
    after 30 s without data)."""

    def __init__(self, piece=4096, pause=0.05):
        # A build newer than the launcher, so that the finished download passes
        # the version check and is handed over.
        with open(os.environ["KORVANE_VERSION_NEWER_BIN"], "rb") as build:
            self.payload = build.read()
        self.size, self.piece, self.pause = len(self.payload), piece, pause
        self.half = self.size // 2 // piece * piece
        self.sent = 0
        self.requests = []
        self.resumed = threading.Event()
        super().__init__()

    def answer(self, connection, request_line):
        with connection:
            target = request_line.split(" ")[1]
            self.requests.append(target)
            if target.startswith("/getClientVersion.php"):
                body = (self.base + "/download/next-build").encode()
                connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n"
                                   b"Connection: close\r\n\r\n%s" % (len(body), body))
                return
            connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n"
                               b"Connection: close\r\n\r\n" % self.size)
            while self.sent < self.size and not self.stopped:
                if self.sent == self.half:
                    self.resumed.wait()  # stop() releases it too
                count = min(self.piece, self.size - self.sent)
                try:
                    connection.sendall(self.payload[self.sent:self.sent + count])
                except OSError:
                    return
                self.sent += count
                time.sleep(self.pause)  # the pace of a slow server, like the pace of typing

    def resume(self):
        self.resumed.set()

    def stop(self):
        self.resumed.set()
        super().stop()


class ResponsiveLogin(lt.LoginCase):
    label = "login-responsive"

    def setUp(self):
        super().setUp()
        self.site = self.stopped_at_end(lt.DemoSite())

    def test_exit_question_at_once_and_page_revealed_when_the_server_never_answers(self):
        self.server = self.stopped_at_end(SilentServer())
        # The launcher traces the moment it reveals the page; the web engine may
        # take a while longer to paint it on a busy machine.
        self.sandbox.env["G_MESSAGES_DEBUG"] = "korvane"
        self.launch(self.site.base + lt.LOGIN_PATH, self.server.base)
        found = lt.wait_for_login_windows()
        lt.wait_for(lambda: self.server.requests, 30, "the version request")
        requested, line = self.server.requests[0]
        self.assertTrue(line.startswith("GET /getClientVersion.php?p=vexagame&g=kovr&v=1.0.0.0"),
                        line)

        # Alt+F4 on the login window while the server holds the request.
        xdisplay.wait_managed(found["login"].id)
        lt.xdotool("windowactivate", "--sync", found["login"].id)
        pressed = time.monotonic()
        lt.xdotool("key", "--clearmodifiers", "alt+F4")
        lt.wait_for(message_box, 10, "the exit question")
        prompt_delay = time.monotonic() - pressed
        lt.Screen("responsive-exit-question-during-check.png")
        self.assertLess(prompt_delay, PROMPT_LIMIT)
        during = lt.Screen("responsive-collapsed-during-check.png")
        self.assertLess(during.difference_from_background(found["popup"]), 3,
                        "the page stays collapsed while the check runs")
        lt.xdotool("key", "Escape")  # declined
        lt.wait_for(lambda: message_box() is None, 10, "the question to close")

        lt.wait_for(lambda: REVEALED in self.launcher.output(), 30, "the page to be revealed")
        reveal = time.monotonic() - requested
        lt.wait_for_page_shown(found["popup"], timeout=60, name="responsive-page-revealed.png")
        painted = time.monotonic() - requested
        print("exit question after %.2f s; page revealed %.2f s after the request, painted "
              "by %.2f s" % (prompt_delay, reveal, painted))
        self.assertLess(reveal, REVEAL_LIMIT)
        self.assertGreater(reveal, CHECK_DEADLINE - 1, "revealed only when the check has ended")

        messages = self.sandbox.log_messages()
        self.assertEqual(messages[0], self.server.base
                         + "/getClientVersion.php?p=vexagame&g=kovr&v=1.0.0.0", messages)
        self.assertEqual(messages[1], "Try Download File Exception", messages)
        self.assertIn("timed out", messages[2])
        self.assertEqual(messages[3:], ["Server response check version msg:", "Finish Update.",
                                        "====================="], messages)
        self.assertIsNone(self.launcher.process.poll(), self.launcher.output())

    def test_slow_download_shows_its_progress_then_hands_over(self):
        self.server = self.stopped_at_end(SlowUpdateServer())
        self.launch(self.site.base + lt.LOGIN_PATH, self.server.base)
        found = lt.wait_for_login_windows()
        popup = found["popup"]
        size = self.server.size
        try:
            lt.wait_for(lambda: self.server.sent == self.server.half, 120,
                        "the download's first half")
        except AssertionError as error:
            raise AssertionError("%s; requests %r; log %r" % (
                error, self.server.requests, self.sandbox.log_messages())) from None
        # The panel stands in the middle of the page area: its gold bar and
        # cream figures differ clearly from the pop-up's own background there.
        left, top, width, height = lt.PAGE_AREA
        panel_x = popup.x + left + (width - 420) // 2
        panel_y = popup.y + top + (height - 124) // 2
        xdisplay.wait_area_settled((panel_x, panel_y, 420, 124), 10,
                                   "the progress panel at half the download")
        screen = lt.Screen("responsive-download-progress.png")
        self.assertGreater(screen.difference_from_background(popup), 3,
                           "something is drawn over the page area")
        bar = [screen.pixel(panel_x + 30 + i, panel_y + 58 + 7) for i in range(0, 60, 6)]
        self.assertTrue(all(r > 150 and g > 120 and b < 140 for r, g, b in bar),
                        "the bar's filled start is gold: %r" % bar)
        bar_end = screen.pixel(panel_x + 420 - 30, panel_y + 58 + 7)
        self.assertTrue(all(c < 40 for c in bar_end), "the bar's end is still empty: %r"
                        % (bar_end,))

        # The window answers meanwhile: the exit question comes and goes.
        lt.xdotool("windowactivate", "--sync", found["login"].id)
        pressed = time.monotonic()
        lt.xdotool("key", "--clearmodifiers", "alt+F4")
        lt.wait_for(message_box, 10, "the exit question")
        self.assertLess(time.monotonic() - pressed, PROMPT_LIMIT)
        lt.xdotool("key", "Escape")
        self.server.resume()

        self.assertEqual(self.launcher.process.wait(timeout=60), 0, self.launcher.output())
        messages = self.sandbox.log_messages()
        at = messages.index("ExcuUpdate,URL=%s/download/next-build" % self.server.base)
        self.assertEqual(messages[at + 1:at + 4], [
            "Http QueryInfoStatusCode:200", "Content length:%d" % size,
            "Finish download,file size=%d" % size], messages)
        self.assertTrue(messages[at + 4].startswith("Finish download,file md5="), messages)


if __name__ == "__main__":
    unittest.main()
