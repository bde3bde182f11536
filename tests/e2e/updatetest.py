"""Helpers for end-to-end tests of the self-update: a sandboxed data home, the
scripted update server, the run log, and a watch over every process that an
update attempt starts (the hand-over process and the installed copy it starts
are not our children, so the test adopts them as a child subreaper)."""

import ctypes
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import xdisplay

SOURCE_DIR = os.environ.get(
    "KORVANE_SOURCE_DIR", os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
)
SERVER_SCRIPT = os.path.join(SOURCE_DIR, "tests", "support", "scripted_http_server.py")
VERSION_PATH = "/getClientVersion.php"
VERSION_QUERY = VERSION_PATH + "?p=vexagame&g=kovr&v="
SEPARATOR = "====================="
# Logged before the hand-over by a launcher built without an update key.
NO_KEY = "Update signature not checked: this launcher was built without an update key"
PROXY_VARIABLES = ("http_proxy", "https_proxy", "all_proxy")


class Sandbox:
    """A temporary HOME with its XDG folders; env() is an environment using it."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="kv-update-e2e-")
        self.home = os.path.join(self.root, "home")
        self.data_home = os.path.join(self.home, ".local", "share")
        for folder in (self.data_home, os.path.join(self.home, ".config"),
                       os.path.join(self.home, ".cache"), os.path.join(self.root, "etc-xdg")):
            os.makedirs(folder)
        self.program_folder = os.path.join(self.data_home, "rozovizo_7", "kovr")
        self.run_log = os.path.join(self.program_folder, "res", "update.log")
        self.temp_exe = os.path.join(self.data_home, "cache", "q7kovrtmp.exe")

    def env(self, **extra):
        # Without the proxy variables, so that a machine's proxy cannot take the
        # requests meant for the loopback update server.
        env = {name: value for name, value in os.environ.items()
               if name.lower() not in PROXY_VARIABLES}
        env.update(HOME=self.home, XDG_DATA_HOME=self.data_home,
                   XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                   XDG_CONFIG_DIRS=os.path.join(self.root, "etc-xdg"))
        env.update(extra)
        return env

    def install(self, executable):
        """Copies `executable` into the program folder, with its res/ folder, as
        the installed launcher; returns the installed path."""
        os.makedirs(os.path.join(self.program_folder, "res"), exist_ok=True)
        installed = os.path.join(self.program_folder, os.path.basename(executable))
        shutil.copy2(executable, installed)
        return installed

    def clear_run_log(self):
        """Deletes the run log, if any, so that a new case starts it afresh."""
        if os.path.exists(self.run_log):
            os.remove(self.run_log)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class UpdateServer:
    """tests/support/scripted_http_server.py on a loopback ephemeral port."""

    def __init__(self, tls=None):
        """`tls`: (certificate file, key file) to serve https."""
        self.folder = tempfile.mkdtemp(prefix="kv-update-server-")
        self.script = os.path.join(self.folder, "script.json")
        self.request_log = os.path.join(self.folder, "requests.jsonl")
        self.set_routes({})
        command = ["python3", "-u", SERVER_SCRIPT, "--script", self.script,
                   "--request-log", self.request_log]
        if tls is not None:
            command += ["--tls-cert", tls[0], "--tls-key", tls[1]]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("PORT "):
            self.stop()
            raise RuntimeError("the update server did not start: %r" % line)
        self.base = "%s://127.0.0.1:%d" % ("https" if tls else "http", int(line.split()[1]))

    def set_routes(self, routes):
        temporary = self.script + ".tmp"
        with open(temporary, "w", encoding="utf-8") as stream:
            json.dump({"routes": routes}, stream)
        os.replace(temporary, self.script)

    def requests(self):
        if not os.path.exists(self.request_log):
            return []
        with open(self.request_log, encoding="utf-8") as stream:
            return [json.loads(line) for line in stream if line.strip()]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        self.process.stdout.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def set_up_case(test, watch):
    """A fresh sandbox and update server for one test case, both removed when it
    ends, and `watch` cleared of the last case's processes; returns (sandbox, server)."""
    sandbox = Sandbox()
    test.addCleanup(sandbox.remove)
    server = UpdateServer()
    test.addCleanup(server.stop)
    watch.ignore(server.process.pid)
    test.addCleanup(watch.stop_all)
    watch.forget_ended()
    return sandbox, server


def run_installed(sandbox, server, watch, command, timeout):
    """Runs `command` (the installed launcher, maybe wrapped) in the sandbox
    against `server`, and returns its exit status."""
    process = subprocess.Popen(command, cwd=sandbox.root,
                               env=sandbox.env(KORVANE_UPDATE_URL=server.base))
    watch.ignore(process.pid)
    return process.wait(timeout=timeout)


def make_tls_certificate(folder):
    """A self-signed certificate for 127.0.0.1, made for this test only.
    Returns (certificate, key, trust folder); the trust folder holds the
    certificate as the system's bundle file, to be mounted over /etc/ssl/certs."""
    certificate = os.path.join(folder, "server.pem")
    key = os.path.join(folder, "server.key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", key, "-out", certificate],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    trust = os.path.join(folder, "trust")
    os.makedirs(trust)
    shutil.copy(certificate, os.path.join(trust, "ca-certificates.crt"))
    subprocess.run(["openssl", "rehash", trust], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return certificate, key, trust


def private_mounts(command, binds=(), tmpfs=()):
    """`command` run in a mount namespace of its own (needs root), after
    mounting each (source, target) of `binds` and each (target, size) of
    `tmpfs` there; nothing is mounted for any other process, and the mounts
    go when the command ends. Returns the wrapping command line."""
    steps = ["set -e"]
    for source, target in binds:
        steps.append('mount --bind "%s" "%s"' % (source, target))
    for target, size in tmpfs:
        steps.append('mkdir -p "%s"' % target)
        steps.append('mount -t tmpfs -o size=%s,mode=0700 tmpfs "%s"' % (size, target))
    steps.append('exec "$@"')
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
            "\n".join(steps), "private-mounts"] + list(command)


def can_mount_privately():
    probe = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                            "mount -t tmpfs -o size=4k tmpfs /mnt"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return probe.returncode == 0


def unused_port():
    """A loopback port that nothing listens on: connections to it are refused."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def read_run_log(path):
    """The messages of the run log's lines (UTF-16LE, CR LF), without date, time and tag."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as stream:
        text = stream.read().decode("utf-16-le", errors="replace")
    messages = []
    for line in text.split("\r\n")[:-1]:
        head, tag, message = line.partition("\tUpdateModule\t")
        messages.append(message if tag else "<malformed> " + line)
    return messages


def file_md5(path):
    import hashlib
    with open(path, "rb") as stream:
        return hashlib.md5(stream.read()).hexdigest()


def same_bytes(a, b):
    with open(a, "rb") as first, open(b, "rb") as second:
        return first.read() == second.read()


class ProcessWatch:
    """Makes this process the child subreaper, so that processes started by our
    children's children are re-parented to us when their parent ends. seen()
    lists every such process observed so far, alive or ended."""

    PR_SET_CHILD_SUBREAPER = 36

    def __init__(self):
        libc = ctypes.CDLL(None, use_errno=True)
        if libc.prctl(self.PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
            raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")
        self.ignored = set()
        self.processes = {}  # pid -> {"name", "exe", "ended", "status"}

    def ignore(self, pid):
        self.ignored.add(pid)

    def forget_ended(self):
        """Drops the records of processes that have ended (start of a new case)."""
        self.processes = {pid: r for pid, r in self.poll().items() if not r["ended"]}

    def poll(self):
        me = os.getpid()
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) in self.ignored:
                continue
            pid = int(entry)
            try:
                with open("/proc/%d/stat" % pid) as stream:
                    stat = stream.read()
            except OSError:
                continue
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            state, parent = stat[stat.rindex(")") + 2:].split()[:2]
            if int(parent) != me:
                continue
            record = self.processes.setdefault(pid, {"name": name, "exe": None,
                                                     "ended": False, "status": None})
            if state != "Z":
                try:
                    record["exe"] = os.readlink("/proc/%d/exe" % pid)
                except OSError:
                    pass
                continue
            done, status = os.waitpid(pid, os.WNOHANG)
            if done == pid:
                record["ended"] = True
                record["status"] = os.waitstatus_to_exitcode(status)
        return self.processes

    def wait_for(self, predicate, timeout):
        """Polls until predicate(processes) is true; returns whether it became so."""
        return bool(xdisplay.poll(lambda: predicate(self.poll()), timeout))

    def stop_all(self):
        """Ends every adopted process that still runs, and reaps it."""
        for pid, record in self.poll().items():
            if record["ended"]:
                continue
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        xdisplay.poll(lambda: all(r["ended"] for r in self.poll().values()), 5)
        for pid, record in self.poll().items():
            if not record["ended"]:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
                record["ended"] = True


def wait_for_log(path, predicate, timeout):
    """Polls the run log until predicate(messages) is true; returns the messages."""
    found = []

    def logged():
        found[:] = [read_run_log(path)]
        return predicate(found[0])

    xdisplay.poll(logged, timeout)
    return found[0]


def update_success_lines(base, size, digest):
    """The run log of a key-less launcher 1.0.0.0 that is offered
    base/download/korvane (`size` bytes, MD5 `digest`) and hands over to
    build 1.0.0.9: the nine lines up to the hand-over, then the new build's."""
    download = base + "/download/korvane"
    return [
        base + VERSION_QUERY + "1.0.0.0",
        "Http QueryInfoStatusCode:200",
        "Server response check version msg:" + download,
        "ExcuUpdate,URL=" + download,
        "Http QueryInfoStatusCode:200",
        "Content length:" + size,
        "Finish download,file size=" + size,
        "Finish download,file md5=" + digest,
        NO_KEY,
        "Finish download,current file md5=" + digest,
        "Update success.Current Version:1.0.0.9",
        SEPARATOR,
    ]
