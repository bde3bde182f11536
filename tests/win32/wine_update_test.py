"""Self-update of the Windows build under Wine: the installed launcher (the
update driver, version 1.0.0.0) asks the scripted update server on loopback,
downloads the newer build (1.0.0.9) into the cache folder, and hands over; the
newer build replaces the installed copy, logs and starts it. The run log has
the same lines as on Linux."""

import glob
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ["KORVANE_SOURCE_DIR"], "tests", "e2e"))
import updatetest  # noqa: E402
from updatetest import VERSION_PATH, VERSION_QUERY  # noqa: E402

DRIVER = os.environ["KORVANE_WIN_UPDATE_DRIVER"]
NEXT = os.environ["KORVANE_WIN_NEXT"]
PREFIX = os.environ["WINEPREFIX"]
TIMEOUT = 120


def roaming_folder():
    """The Unix path of the Wine user's FOLDERID_RoamingAppData."""
    folders = [f for f in glob.glob(os.path.join(PREFIX, "drive_c", "users", "*", "AppData", "Roaming"))
               if "/Public/" not in f]
    if len(folders) != 1:
        raise RuntimeError("no single Wine user profile in %s: %r" % (PREFIX, folders))
    return folders[0]


def windows_path(unix_path):
    drive_c = os.path.join(PREFIX, "drive_c")
    return "C:" + os.path.relpath(unix_path, drive_c).replace("/", "\\")


class WineUpdateTest(unittest.TestCase):
    def setUp(self):
        self.server = updatetest.UpdateServer()
        self.addCleanup(self.server.stop)
        roaming = roaming_folder()
        self.program_folder = os.path.join(roaming, "rozovizo_7", "kovr")
        self.run_log = os.path.join(self.program_folder, "res", "update.log")
        self.temp_exe = os.path.join(roaming, "cache", "q7kovrtmp.exe")
        os.makedirs(os.path.join(self.program_folder, "res"), exist_ok=True)
        os.makedirs(os.path.dirname(self.temp_exe), exist_ok=True)
        for leftover in (self.run_log, self.temp_exe):
            if os.path.exists(leftover):
                os.remove(leftover)
        self.installed = os.path.join(self.program_folder, "korvane.exe")
        shutil.copy2(DRIVER, self.installed)

    def test_update_downloads_checks_and_hands_over(self):
        self.server.set_routes({VERSION_QUERY + "1.0.0.0": {"body": "{base}/download/korvane"},
                                VERSION_PATH: {"body": "0"},
                                "/download/korvane": {"file": NEXT}})
        env = {name: value for name, value in os.environ.items()
               if name.lower() not in updatetest.PROXY_VARIABLES}
        env["KORVANE_UPDATE_URL"] = self.server.base
        result = subprocess.run(["wine64", windows_path(self.installed)], env=env,
                                timeout=TIMEOUT, check=False)
        self.assertEqual(result.returncode, 0, "the launcher exits with 0 after handing over")

        messages = updatetest.wait_for_log(
            self.run_log, lambda m: len(m) >= 12 or any("Update failure" in x for x in m), TIMEOUT)
        # The Windows build is built without an update key.
        self.assertEqual(messages, updatetest.update_success_lines(
            self.server.base, str(os.path.getsize(NEXT)), updatetest.file_md5(NEXT)))
        self.assertTrue(updatetest.same_bytes(self.installed, NEXT),
                        "the installed copy is the new build")
        self.assertTrue(updatetest.same_bytes(self.temp_exe, NEXT),
                        "the download stays in the cache folder")
        self.assertEqual([r["target"] for r in self.server.requests()[:2]],
                         [VERSION_QUERY + "1.0.0.0", "/download/korvane"])


if __name__ == "__main__":
    if not os.environ.get("KV_WINE_SANDBOX"):
        sys.exit("run the Windows tests through tools/wine-tests.sh")
    unittest.main()
