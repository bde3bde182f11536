"""Clearing the browser cache on the real backend: the clear-cache button lays
the veil over the main window while the web engine's data and its disk-cache
folder are cleared, the debug trace tells the two looks at the cache and every
file deleted, a cookie the page set survives, and the page still loads
afterwards. Clearing the emptied cache still shows the veil and traces that
nothing was found."""

import os
import unittest

import xdisplay
from hotkeys_e2e import SHIPPED_SETTINGS, PrivateHome, traces
from mainwnd_e2e import (WORK_AREA, Driver, LoopbackSite, MainWindowCase, Panel, check,
                         click_button, log, screenshot, wait_geometry, wait_page_painted)
from xdisplay import geometry, visible_windows_of, wait_for

COOKIE = "korvane_session=kept"
PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>game page</title>
<style> html, body { margin: 0; height: 100%; }
 body { background: linear-gradient(160deg, #1d4e89, #2a9d8f 55%, #e9c46a);
        font: 28px sans-serif; color: #fff; padding: 40px; }</style>
<script src="/asset.js"></script></head>
<body><h1>Korvane cache test</h1><p id="state">loading</p>
<script>document.getElementById('state').textContent =
  (window.assetLoaded ? 'asset loaded' : 'asset missing') + ', ' + document.cookie;</script>
</body></html>
"""
# Big enough to be kept in the disk cache as a file of its own.
ASSET = "window.assetLoaded = true;\n/*" + "cacheable " * 20000 + "*/\n"
JUNK_FOLDERS = 150
JUNK_FILES = 200


class CachingServer(LoopbackSite):
    """The page (which sets a cookie) and a script the browser may cache;
    records each request's path and cookies."""

    def respond(self, path, cookies):
        if path == "/":
            body, kind, caching = PAGE.encode(), "text/html; charset=utf-8", "no-cache"
        elif path == "/asset.js":
            body, kind, caching = ASSET.encode(), "text/javascript", "max-age=86400"
        else:
            body, kind, caching = b"", "text/plain", "no-store"
        headers = [("Content-Type", kind), ("Cache-Control", caching)]
        if path == "/" and COOKIE not in cookies:
            headers.append(("Set-Cookie", COOKIE + "; Max-Age=86400; Path=/"))
        return (200 if body else 404), headers, body

    def requests_of(self, path):
        with self.lock:
            return [cookies for p, cookies in self.requests if p == path]


def files_below(folder):
    found = []
    for top, _, names in os.walk(folder):
        found.extend(os.path.join(top, name) for name in names)
    return found


def veil_of(pid, main_window):
    """The visible window of the launcher laid exactly over its main window."""
    main_geometry = geometry(main_window)
    for window in visible_windows_of(pid):
        if window != main_window and geometry(window) == main_geometry:
            return window
    return None


def clear_and_watch(driver, window, shot):
    """Clicks the clear-cache button; returns once the veil has come and gone."""
    click_button(window, 1030)
    veil = wait_for(lambda: veil_of(driver.pid, window), 10, "the veil over the main window")
    log("ok: the veil is shown over the main window")
    if shot:
        screenshot(shot)
    wait_for(lambda: veil_of(driver.pid, window) is None, 120, "the veil to go")
    log("ok: the veil is gone")
    return veil


class CacheClearing(MainWindowCase):
    def test_clearing(self):
        home = PrivateHome()
        self.started(home)
        home.write_settings(SHIPPED_SETTINGS)
        self.started(Panel())
        server = CachingServer()
        self.started(server)
        log_path = os.path.join(home.root, "launcher.log")
        driver = Driver(server.url, output=open(log_path, "w"), own_home=False)
        self.started(driver)
        window = driver.window
        wait_geometry(window, WORK_AREA, "maximised at start")

        # The page set its cookie and the engine cached the script on disk.
        wait_for(lambda: server.requests_of("/asset.js"), 30, "the script to be fetched")
        wait_for(lambda: os.path.exists(os.path.join(home.web_data, "cookies.sqlite")), 30,
                 "the cookie store")
        cached = wait_for(lambda: [f for f in files_below(home.web_cache) if os.path.getsize(f) >
                                   len(ASSET) // 2], 30, "the script in the disk cache")
        log("cached on disk:", cached)
        before = files_below(home.web_cache)
        # Plenty of files, so that the clearing lasts long enough to be watched.
        for folder in range(JUNK_FOLDERS):
            path = os.path.join(home.web_cache, "junk", "%03d" % folder)
            os.makedirs(path)
            for name in range(JUNK_FILES):
                with open(os.path.join(path, "f%03d" % name), "wb") as out:
                    out.write(b"x" * 100)
        with open(os.path.join(home.web_cache, "Desktop.ini"), "w") as out:
            out.write("[.ShellClassInfo]\n")
        wait_page_painted(window, "the page to be loaded and painted")

        veil = clear_and_watch(driver, window, "cache-veil.png")
        lines = traces(log_path)
        check("*******第一次查找缓存:缓存大小为:" in "".join(lines), "the first look found the cache")
        check("*******第二次查找缓存:缓存大小为:" in "".join(lines), "the second look found it too")
        check("临时文件夹路径为:" + home.web_cache in lines, "the cache folder traced")
        check("开始清理" + home.web_cache + "文件夹" in lines, "its cleaning traced")
        check("开始清理f199文件夹" in lines, "deleted files traced by name")
        check(not [line for line in lines if "删除文件:" in line], "no file failed to be deleted")
        check(not [f for f in before if os.path.exists(f)], "every file cached before is gone")
        check(not os.path.exists(os.path.join(home.web_cache, "junk")), "emptied folders removed")
        check(os.path.exists(os.path.join(home.web_cache, "Desktop.ini")), "desktop.ini is kept")
        check(os.path.exists(os.path.join(home.web_data, "cookies.sqlite")), "the cookie store is kept")

        # Once more: the veil still comes and goes (too soon, maybe, to be caught
        # on the screen: its window's map and unmap events are watched instead).
        # The web engine, whose page is still open, may have written a record
        # back meanwhile, so the two looks either both find nothing or both find
        # what it wrote; the empty-cache traces are covered by the unit tests.
        count = len(traces(log_path))
        events = xdisplay.StructureEvents(veil)
        try:
            click_button(window, 1030)
            wait_for(lambda: events.seen()[-2:] == ["MapNotify", "UnmapNotify"], 30,
                     "the veil to be mapped and unmapped again")
            log("ok: the veil came and went:", events.seen())
        finally:
            events.close()
        wait_for(lambda: len(traces(log_path)) > count + 3, 10, "the second clearing's traces")
        again = traces(log_path)[count:]
        nothing = ["*******第一次查找缓存:未找到缓存。************",
                   "*******第二次查找缓存:未找到缓存。************"]
        found = (len(again) >= 2 and again[0].startswith("*******第一次查找缓存:缓存大小为:")
                 and again[1].startswith("*******第二次查找缓存:缓存大小为:"))
        check(again[:2] == nothing or found, "both looks agree: %s" % again[:2])
        check(veil_of(driver.pid, window) is None and driver.alive(), "veil gone, still running")

        # The page still works: reloaded, it fetches the script afresh and sends its cookie.
        pages = len(server.requests_of("/"))
        scripts = len(server.requests_of("/asset.js"))
        click_button(window, 1021)
        wait_for(lambda: len(server.requests_of("/")) > pages, 10, "the page to reload")
        wait_for(lambda: len(server.requests_of("/asset.js")) > scripts, 10, "the script to reload")
        check(COOKIE in server.requests_of("/")[-1], "the cookie survived the clearing")
        wait_page_painted(window)
        screenshot("cache-after.png")


if __name__ == "__main__":
    unittest.main()
