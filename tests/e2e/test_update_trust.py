"""Only a build the operator signed, and only a newer one, is handed over.

The installed launcher here is the update driver built with an update key made
for this build tree (korvane-update-driver-signed); the tests sign with that
key's secret half and with a key they make themselves. Every refused update
leaves the installed copy as it was, starts nothing, and the attempt returns
(the driver then exits with 3, where the login would carry on). The transport
cases (https to http, an over-long body, a full file system) use private mount
namespaces: the launcher under test trusts the test's own TLS certificate
because /etc/ssl/certs is replaced for its process alone, so the product has
no switch that weakens certificate checks."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import updatetest  # noqa: E402
from updatetest import VERSION_PATH, VERSION_QUERY  # noqa: E402

SIGNED_DRIVER = os.environ.get("KORVANE_SIGNED_UPDATE_DRIVER_BIN")
TEST_KEY = os.environ.get("KORVANE_UPDATE_TEST_KEY")
DRIVER = os.environ["KORVANE_UPDATE_DRIVER_BIN"]
NEXT = os.environ["KORVANE_NEXT_BIN"]
OLDER = os.environ["KORVANE_VERSION_OLDER_BIN"]
NO_HAND_OVER = 3
DRIVER_TIMEOUT = 120
HAND_OVER_TIMEOUT = 60


def minisign(*arguments):
    subprocess.run(["minisign"] + list(arguments), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def key_id(public_key_file):
    """The key id from the .pub file's first line, in the launcher's 16 digits:
    minisign's comment leaves out leading zeros, so one key in sixteen would
    otherwise read differently."""
    with open(public_key_file, encoding="ascii") as stream:
        return "%016X" % int(stream.readline().split()[-1], 16)


@unittest.skipUnless(SIGNED_DRIVER and shutil.which("minisign"),
                     "needs minisign and the update driver built with a test key")
class UpdateTrustTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.watch = updatetest.ProcessWatch()
        cls.keys = tempfile.mkdtemp(prefix="kv-update-keys-")
        cls.other_key = os.path.join(cls.keys, "other.key")
        minisign("-G", "-W", "-p", os.path.join(cls.keys, "other.pub"), "-s", cls.other_key)
        cls.test_key_id = key_id(os.path.splitext(TEST_KEY)[0] + ".pub")
        cls.other_key_id = key_id(os.path.join(cls.keys, "other.pub"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.keys, ignore_errors=True)

    def setUp(self):
        self.sandbox, self.server = updatetest.set_up_case(self, self.watch)
        self.files = os.path.join(self.sandbox.root, "served")
        os.makedirs(self.files)

    def serve(self, build, signature_reply):
        """Offers `build` at /download/korvane and `signature_reply` (None: 404) at
        /download/korvane.minisig; returns the download address."""
        download = self.server.base + "/download/korvane"
        routes = {VERSION_QUERY + "1.0.0.0": {"body": download}, VERSION_PATH: {"body": "0"},
                  "/download/korvane": {"file": build}}
        if signature_reply is not None:
            routes["/download/korvane.minisig"] = signature_reply
        self.server.set_routes(routes)
        return download

    def signed(self, build, key=None, name="build"):
        """A copy of `build` and its signature file; returns (copy, signature)."""
        copy = os.path.join(self.files, name)
        shutil.copy(build, copy)
        minisign("-S", "-s", key or TEST_KEY, "-m", copy, "-t", "test build")
        return copy, copy + ".minisig"

    def run_driver(self, installed, wrap=None):
        command = [installed] if wrap is None else wrap([installed])
        return updatetest.run_installed(self.sandbox, self.server, self.watch, command,
                                        DRIVER_TIMEOUT)

    def expect_refused(self, installed, original, download, tail, status=NO_HAND_OVER):
        messages = updatetest.read_run_log(self.sandbox.run_log)
        self.assertEqual(messages[3:], ["ExcuUpdate,URL=" + download] + tail, messages)
        self.assertTrue(updatetest.same_bytes(installed, original),
                        "the installed copy was changed")
        self.assertFalse(os.path.exists(self.sandbox.temp_exe), "a refused download was kept")
        self.assertNotIn("q7kovrtmp.exe", {r["name"] for r in self.watch.poll().values()})

    def downloaded(self, build):
        size = str(os.path.getsize(build))
        return ["Http QueryInfoStatusCode:200", "Content length:" + size,
                "Finish download,file size=" + size,
                "Finish download,file md5=" + updatetest.file_md5(build)]

    def test_signed_newer_build_is_handed_over(self):
        installed = self.sandbox.install(SIGNED_DRIVER)
        build, signature = self.signed(NEXT)
        download = self.serve(build, {"file": signature})
        self.assertEqual(self.run_driver(installed), 0)
        messages = updatetest.wait_for_log(
            self.sandbox.run_log, lambda m: any(x.startswith("Update success") for x in m),
            HAND_OVER_TIMEOUT)
        self.assertEqual(messages[3:10], ["ExcuUpdate,URL=" + download] + self.downloaded(build) +
                         ["Update signature verified, key id " + self.test_key_id,
                          "Finish download,current file md5=" + updatetest.file_md5(build)])
        self.assertTrue(updatetest.same_bytes(installed, NEXT), "the installed copy is the new build")

    def test_refused_signatures_and_versions(self):
        installed = self.sandbox.install(SIGNED_DRIVER)
        build, signature = self.signed(NEXT)
        other_build, other_signature = self.signed(NEXT, self.other_key, "other")
        older, older_signature = self.signed(OLDER, name="older")
        same, same_signature = self.signed(SIGNED_DRIVER, name="same")
        wrong = os.path.join(self.files, "wrong.minisig")
        with open(signature, encoding="utf-8") as stream:
            lines = stream.read().split("\n")
        # A valid signature file of another build by the right key.
        self.signed(OLDER, name="unrelated")
        shutil.copy(os.path.join(self.files, "unrelated.minisig"), wrong)

        def refused(text):
            return "Update refused: signature %s/download/korvane.minisig %s" % (
                self.server.base, text)

        cases = [
            ("wrong signature", build, {"file": wrong}, [refused("does not match the file")]),
            ("missing signature", build, None, [refused("cannot be fetched, status 404")]),
            ("signature by another key", other_build, {"file": other_signature},
             [refused("is made with another key: key id %s, expected %s" %
                      (self.other_key_id, self.test_key_id))]),
            ("trusted comment changed", build,
             {"body": "\n".join([lines[0], lines[1], lines[2] + "!", lines[3], ""])},
             [refused("does not match its trusted comment")]),
            ("signed older build", older, {"file": older_signature},
             ["Update signature verified, key id " + self.test_key_id,
              "Update refused: version 0.9.9.9 of the download is not newer than 1.0.0.0"]),
            ("signed build of the running version", same, {"file": same_signature},
             ["Update signature verified, key id " + self.test_key_id,
              "Update refused: version 1.0.0.0 of the download is not newer than 1.0.0.0"]),
        ]
        for name, served, signature_reply, tail in cases:
            with self.subTest(name):
                self.sandbox.clear_run_log()
                download = self.serve(served, signature_reply)
                self.assertEqual(self.run_driver(installed), NO_HAND_OVER)
                self.expect_refused(installed, SIGNED_DRIVER, download,
                                    self.downloaded(served) + tail)

    def test_overlong_body_is_cut_and_refused(self):
        installed = self.sandbox.install(DRIVER)
        # A whole number of pages, so that a cache folder on a file system of
        # exactly that size has no room for one byte more.
        announced = (os.path.getsize(NEXT) - 4096) // 4096 * 4096
        download = self.server.base + "/download/korvane"
        self.server.set_routes({VERSION_QUERY + "1.0.0.0": {"body": download},
                                "/download/korvane": {"file": NEXT, "content_length": announced}})
        cache = os.path.dirname(self.sandbox.temp_exe)
        wrap = None
        if updatetest.can_mount_privately():
            wrap = lambda command: updatetest.private_mounts(  # noqa: E731
                command, tmpfs=[(cache, announced)])
        self.assertEqual(self.run_driver(installed, wrap), NO_HAND_OVER)
        self.expect_refused(installed, DRIVER, download, [
            "Http QueryInfoStatusCode:200", "Content length:%d" % announced,
            "Update refused: the download is longer than Content-Length:%d" % announced])

    @unittest.skipUnless(updatetest.can_mount_privately(), "needs mount namespaces (root)")
    def test_download_onto_a_full_file_system(self):
        installed = self.sandbox.install(DRIVER)
        download = self.serve(NEXT, None)
        cache = os.path.dirname(self.sandbox.temp_exe)
        listing = os.path.join(self.sandbox.root, "cache-listing")
        # The driver runs with a 64 KiB cache folder; what it leaves there is
        # listed before the file system goes away with the namespace.
        script = '"$1"; status=$?; ls -A "$2" > "$3"; exit $status'
        wrap = lambda command: updatetest.private_mounts(  # noqa: E731
            ["sh", "-c", script, "run"] + command + [cache, listing], tmpfs=[(cache, "64k")])
        self.assertEqual(self.run_driver(installed, wrap), NO_HAND_OVER)
        size = os.path.getsize(NEXT)
        self.expect_refused(installed, DRIVER, download, [
            "Http QueryInfoStatusCode:200", "Content length:%d" % size,
            "Try Download File Exception", "No space left on device"])
        with open(listing, encoding="utf-8") as stream:
            self.assertEqual(stream.read(), "", "the partial download was left in the cache folder")

    @unittest.skipUnless(updatetest.can_mount_privately(), "needs mount namespaces (root)")
    def test_redirection_from_https_to_http_is_refused(self):
        installed = self.sandbox.install(DRIVER)
        certificate, key, trust = updatetest.make_tls_certificate(self.sandbox.root)
        secure = updatetest.UpdateServer(tls=(certificate, key))
        self.addCleanup(secure.stop)
        self.watch.ignore(secure.process.pid)
        wrap = lambda command: updatetest.private_mounts(  # noqa: E731
            command, binds=[(trust, "/etc/ssl/certs")])
        plain_download = self.server.base + "/download/korvane"
        cases = [
            # The launcher reaches the TLS server and trusts its certificate ...
            ("https download that is missing", {"status": 404}, ["Http QueryInfoStatusCode:404"]),
            # ... and refuses to be sent from it to plain http.
            ("redirection to http", {"status": 302, "headers": {"Location": plain_download}},
             ["Try Download File Exception", "Redirection from https to http refused"]),
        ]
        for name, reply, tail in cases:
            with self.subTest(name):
                self.sandbox.clear_run_log()
                download = secure.base + "/download/korvane"
                self.server.set_routes({VERSION_QUERY + "1.0.0.0": {"body": download},
                                        "/download/korvane": {"file": NEXT}})
                secure.set_routes({"/download/korvane": reply})
                self.assertEqual(self.run_driver(installed, wrap), NO_HAND_OVER)
                self.expect_refused(installed, DRIVER, download, tail)
        self.assertNotIn("/download/korvane", [r["target"] for r in self.server.requests()],
                         "the http address was fetched")


if __name__ == "__main__":
    unittest.main(verbosity=2)
