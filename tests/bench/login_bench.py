"""Launcher benchmark: the launcher beside `surf` and `chromium --app` on the
demo site, and its update download beside `curl -o`; one table per run with
the ratios against the launcher's targets.

Per program and run (the programs take turns, so that a change in the
machine's load hits all of them alike):

- start to login onload: from starting the process to the load event of the
  login page, reported back by a script the front server adds to the page;
- PSS at the login page: proportional set size summed over the process and
  every process below it (web engine processes included), `--settle` seconds
  after the load event (the launcher has revealed its page by then);
- game navigation to game onload: the login page is told to go to the game
  page (an address holding "play_gamecode"); measured from that order to the
  game page's load event. The launcher ends its login there and shows the game
  in its main window; the peers load the page in place;
- PSS with the game shown, `--settle` seconds after the game's load event;
- idle CPU: user and system time of all those processes over `--idle` seconds
  with the game page static and the window untouched (from /proc/<pid>/stat),
  in percent of one core. The front server makes the demo game's page static:
  its animation loop stops once the page has loaded and drawn.

Then the update download: the launcher's `CUpdateModule::DownloadAndRun`
(tests/bench/download_bench.cpp, transfer, size check and MD5 up to the
hand-over) beside `curl -o` for the same file from one loopback server, and
the peak memory of the download for a small and a large file.

Usage: login_bench.py [--runs N] [--settle S] [--idle S] [--download-mb N] [--short]
                      [--launcher-env NAME=VALUE] [--skip-download]
(needs an X display). Peers that are not installed are left out and said so.
The script never fails on a ratio: it prints PASS or FAIL per target.
"""

import argparse
import http.client
import http.server
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LOGIN_PATH = "/login/lorvik/gy"
GAME_PATH = "/game/play?play_gamecode=bench&server=1"
LAUNCHER = "korvane (this launcher)"
SURF = "surf"
CHROMIUM = "chromium --app"

# Added at the end of the login page: reports its load event, then waits for
# the order to go to the game page.
LOGIN_SCRIPT = b"""<script>window.addEventListener('load', function () {
  var beacon = new XMLHttpRequest();
  beacon.open('GET', '/__bench_onload?page=login', true);
  beacon.send();
  var order = new XMLHttpRequest();
  order.open('GET', '/__bench_go', true);
  order.onload = function () { if (order.status === 200) location.href = order.responseText; };
  order.send();
});</script>"""
# Added at the start of the game page: its animation loop stops one second
# after the load event (a static page for the idle measure), and the load
# event is reported.
GAME_SCRIPT = b"""<script>(function () {
  var still = false, pass = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = function (f) { return still ? 0 : pass(f); };
  window.addEventListener('load', function () {
    var beacon = new XMLHttpRequest();
    beacon.open('GET', '/__bench_onload?page=game', true);
    beacon.send();
    setTimeout(function () { still = true; }, 1000);
  });
})();</script>"""


class Front:
    """Passes requests on to the demo site, adds the scripts above to the login
    and the game page, notes when each page's load event arrives and answers
    the login page's wait for the order to go on."""

    def __init__(self, site_port):
        self.lock = threading.Condition()
        self.loaded = {}
        self.go_run = None
        self.go_at = None
        self.run = 0
        front = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                if self.path.startswith("/__bench_onload"):
                    page = self.path.partition("page=")[2]
                    with front.lock:
                        front.loaded.setdefault(page, time.monotonic())
                        front.lock.notify_all()
                    self.reply(204, {}, b"")
                    return
                if self.path.startswith("/__bench_go"):
                    self.reply_go()
                    return
                connection = http.client.HTTPConnection("127.0.0.1", site_port, timeout=30)
                headers = {k: v for k, v in self.headers.items()
                           if k.lower() not in ("host", "connection", "accept-encoding")}
                connection.request("GET", self.path, headers=headers)
                answer = connection.getresponse()
                body = answer.read()
                path = self.path.split("?")[0]
                if path == LOGIN_PATH and answer.status == 200:
                    at = body.rfind(b"</body>")
                    body = body[:at] + LOGIN_SCRIPT + body[at:] if at >= 0 else body + LOGIN_SCRIPT
                elif path == GAME_PATH.split("?")[0] and answer.status == 200:
                    at = body.find(b"<head>")
                    at = at + len(b"<head>") if at >= 0 else 0
                    body = body[:at] + GAME_SCRIPT + body[at:]
                passed = {k: v for k, v in answer.getheaders()
                          if k.lower() not in ("content-length", "connection",
                                               "transfer-encoding")}
                connection.close()
                self.reply(answer.status, passed, body)

            def reply_go(self):
                with front.lock:
                    run = front.run
                    released = front.lock.wait_for(
                        lambda: front.go_run == run or front.run != run, timeout=120)
                    go = released and front.go_run == run
                    if go:
                        front.go_at = time.monotonic()
                if go:
                    self.reply(200, {"Content-Type": "text/plain"}, GAME_PATH.encode())
                else:
                    self.reply(204, {}, b"")

            def reply(self, status, headers, body):
                self.send_response(status)
                for name, value in headers.items():
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.base = "http://127.0.0.1:%d" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def arm(self):
        with self.lock:
            self.run += 1
            self.loaded = {}
            self.go_run = None
            self.go_at = None
            self.lock.notify_all()

    def wait_loaded(self, page, timeout):
        with self.lock:
            if not self.lock.wait_for(lambda: page in self.loaded, timeout=timeout):
                raise RuntimeError("no load event of the %s page" % page)
            return self.loaded[page]

    def go(self):
        """Lets the login page go to the game page; the time of the order."""
        with self.lock:
            self.go_run = self.run
            self.lock.notify_all()
            if not self.lock.wait_for(lambda: self.go_at is not None, timeout=30):
                raise RuntimeError("the login page did not ask for the order")
            return self.go_at


def descendants(root):
    """`root` and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        parent = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(parent, []).append(int(entry))
    found, queue = [], [root]
    while queue:
        pid = queue.pop()
        found.append(pid)
        queue.extend(children.get(pid, []))
    return found


def pss_kib(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except OSError:
            pass
    return total


def pss_by_process(pids):
    """'name:PSS/USS' in MiB of each process, for the detail printed beside the
    table: the private part (USS) moves less with other programs' sharing."""
    parts = []
    for pid in pids:
        try:
            with open("/proc/%d/comm" % pid) as f:
                name = f.read().strip()
            private = 0
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    if line.startswith(("Private_Clean:", "Private_Dirty:")):
                        private += int(line.split()[1])
        except OSError:
            continue
        parts.append("%s:%.1f/%.1f" % (name, pss_kib([pid]) / 1024, private / 1024))
    return " ".join(parts)


def cpu_ticks(pids):
    """User and system clock ticks of each process, by pid."""
    ticks = {}
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks[pid] = int(fields[11]) + int(fields[12])
        except (OSError, IndexError, ValueError):
            pass
    return ticks


def stop_tree(process):
    pids = descendants(process.pid)
    for pid in reversed(pids):
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        process.wait()
    time.sleep(0.5)


def run_once(command, env, front, settle, idle):
    front.arm()
    started = time.monotonic()
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        sample = {}
        sample["login_ms"] = (front.wait_loaded("login", 60) - started) * 1000
        time.sleep(settle)
        pids = descendants(process.pid)
        sample["login_pss"] = pss_kib(pids) / 1024
        sample["login_procs"] = len(pids)
        sample["login_detail"] = pss_by_process(pids)
        ordered = front.go()
        sample["game_ms"] = (front.wait_loaded("game", 60) - ordered) * 1000
        time.sleep(settle)
        pids = descendants(process.pid)
        sample["game_pss"] = pss_kib(pids) / 1024
        sample["game_procs"] = len(pids)
        sample["game_detail"] = pss_by_process(pids)
        before = cpu_ticks(pids)
        time.sleep(idle)
        after = cpu_ticks(descendants(process.pid))
        used = sum(t - before.get(pid, 0) for pid, t in after.items())
        sample["idle_pct"] = used / os.sysconf("SC_CLK_TCK") / idle * 100
        return sample
    finally:
        stop_tree(process)


def page_runs(args, launcher):
    """The page measures of every program: {name: [sample, ...]}."""
    work = tempfile.mkdtemp(prefix="korvane-bench-")
    port_file = os.path.join(work, "port")
    site = subprocess.Popen([sys.executable, os.path.join(SOURCE_DIR, "tools", "demo-site",
                                                          "server.py"),
                             "--port", "0", "--port-file", port_file],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while not os.path.exists(port_file):
            time.sleep(0.02)
        with open(port_file) as f:
            front = Front(int(f.read()))
        url = front.base + LOGIN_PATH

        def home(name):
            folder = os.path.join(work, name)
            env = dict(os.environ)
            env.update(HOME=folder, XDG_DATA_HOME=os.path.join(folder, "data"),
                       XDG_CONFIG_HOME=os.path.join(folder, "config"),
                       XDG_CACHE_HOME=os.path.join(folder, "cache"))
            for sub in ("data", "config", "cache"):
                os.makedirs(os.path.join(folder, sub), exist_ok=True)
            return folder, env

        _, launcher_env = home("launcher")
        launcher_env.update(KORVANE_LOGIN_URL=url, KORVANE_UPDATE_URL=front.base,
                            GDK_BACKEND="x11")
        launcher_env.update(item.split("=", 1) for item in args.launcher_env)
        chromium_home, chromium_env = home("chromium")
        _, surf_env = home("surf")
        programs = [
            (LAUNCHER, [launcher, "1"], launcher_env),
            (SURF, ["surf", url], surf_env),
            (CHROMIUM, ["chromium", "--no-sandbox", "--no-first-run",
                        "--no-default-browser-check", "--password-store=basic",
                        "--user-data-dir=" + os.path.join(chromium_home, "profile"),
                        "--app=" + url], chromium_env),
        ]

        def available(command):
            return shutil.which(command[0]) is not None or os.access(command[0], os.X_OK)

        for name, command, _ in programs:
            if not available(command):
                print("%s: not installed, left out (tools/deps.sh bench installs it)" % name)
        programs = [p for p in programs if available(p[1])]
        if args.only:
            programs = [p for p in programs if p[0].startswith(args.only)]
        # Warm-up (caches, the launcher's first installation), then the turns.
        for name, command, env in programs:
            run_once(command, env, front, args.settle, 0.1)
        samples = {name: [] for name, _, _ in programs}
        for turn in range(args.runs):
            for name, command, env in programs:
                samples[name].append(run_once(command, env, front, args.settle, args.idle))
            print("turn %d of %d done" % (turn + 1, args.runs), file=sys.stderr)
        return samples
    finally:
        site.terminate()
        site.wait()
        shutil.rmtree(work, ignore_errors=True)


def peak_kib(pid):
    """The peak resident memory (VmHWM) of a running process, in KiB. Read from
    /proc rather than taken from wait4: a child's maximum resident size keeps
    the high-water mark of the process it was forked from (this script)."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def timed_child(command):
    """Wall seconds, peak resident KiB and output of one run of `command`."""
    started = time.monotonic()
    with tempfile.TemporaryFile() as out:
        process = subprocess.Popen(command, stdout=out, stderr=subprocess.DEVNULL)
        peak = 0
        # Read while the process runs; an ended process has no VmHWM any more,
        # so the last reading is from just before its end.
        while True:
            peak = max(peak, peak_kib(process.pid))
            if process.poll() is not None:
                break
            time.sleep(0.002)
        seconds = time.monotonic() - started
        if process.returncode != 0:
            raise RuntimeError("%s failed" % command[0])
        out.seek(0)
        return seconds, peak, out.read().decode()


def download_runs(args, download_bench):
    """curl -o and the launcher's download of the same files, taking turns."""
    work = tempfile.mkdtemp(prefix="korvane-download-bench-")
    server = None
    try:
        sizes = {"large": args.download_mb, "small": max(1, args.download_mb // 10)}
        # A build newer than the launcher's (the update takes nothing else),
        # made up to the size with random bytes after its end.
        with open(args.newer_build, "rb") as f:
            build = f.read()
        for name, mb in sizes.items():
            with open("/dev/urandom", "rb") as source, \
                    open(os.path.join(work, name + ".bin"), "wb") as out:
                out.write(build)
                left = mb * 1024 * 1024 - len(build)
                while left > 0:
                    left -= out.write(source.read(min(left, 1024 * 1024)))
        with open(os.path.join(work, "script.json"), "w") as f:
            json.dump({"routes": {"/" + n: {"file": os.path.join(work, n + ".bin")}
                                  for n in sizes}}, f)
        server = subprocess.Popen([sys.executable, "-u", os.path.join(
            SOURCE_DIR, "tests", "support", "scripted_http_server.py"),
            "--script", os.path.join(work, "script.json")], stdout=subprocess.PIPE)
        port = int(server.stdout.readline().split()[1])
        base = "http://127.0.0.1:%d" % port

        def launcher(name):
            home = os.path.join(work, "home")
            shutil.rmtree(home, ignore_errors=True)
            size = os.path.getsize(os.path.join(work, name + ".bin"))
            _, rss, out = timed_child([download_bench, home, base + "/" + name, str(size)])
            fields = dict(part.split("=") for part in out.split())
            transfers.append(float(fields["transfer"]))
            return float(fields["total"]), rss

        def curl(name):
            target = os.path.join(work, "curl.bin")
            if os.path.exists(target):
                os.remove(target)
            seconds, rss, _ = timed_child(["curl", "-s", "-o", target, base + "/" + name])
            return seconds, rss

        transfers = []
        curl("large")  # the file into the page cache
        launcher("large")
        transfers.clear()
        result = {"curl": [], "launcher": [], "transfers": transfers}
        for _ in range(args.runs):
            result["curl"].append(curl("large"))
            result["launcher"].append(launcher("large"))
        result["launcher_small_rss"] = launcher("small")[1]
        result["curl_small_rss"] = curl("small")[1]
        result["sizes"] = sizes
        return result
    finally:
        if server is not None:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


def median(samples, key):
    return statistics.median(s[key] for s in samples) if samples else None


def verdict(value, limit):
    if value is None:
        return "not measured"
    return "PASS" if value <= limit else "FAIL"


def ratio_text(value):
    return "n/a" if value is None else "%.2fx" % value


def print_table(samples, download, runs):
    names = [n for n in (LAUNCHER, SURF, CHROMIUM) if n in samples]
    mine = samples.get(LAUNCHER, [])

    def cell(name, key, unit, digits):
        if name not in samples:
            return "not installed"
        values = [s[key] for s in samples[name]]
        return ("%.*f %s (%.*f-%.*f)" % (digits, statistics.median(values), unit, digits,
                                         min(values), digits, max(values)))

    def ratio(key, peer, mine_key=None):
        if peer not in samples or not mine:
            return None
        return median(mine, mine_key or key) / median(samples[peer], key)

    print("| measure | %s | %s | %s |" % (LAUNCHER, SURF, CHROMIUM))
    print("|---|---|---|---|")
    rows = [("start to login onload", "login_ms", "ms", 0),
            ("PSS at the login page", "login_pss", "MiB", 1),
            ("game navigation to game onload", "game_ms", "ms", 0),
            ("PSS with the game shown", "game_pss", "MiB", 1),
            ("idle CPU, game page static, window untouched", "idle_pct", "%", 2)]
    for title, key, unit, digits in rows:
        print("| %s | %s |" % (title, " | ".join(
            cell(n, key, unit, digits) for n in (LAUNCHER, SURF, CHROMIUM))))
    print("| processes at login / with the game | %s |" % " | ".join(
        "%d / %d" % (samples[n][0]["login_procs"], samples[n][0]["game_procs"])
        if n in samples else "not installed" for n in (LAUNCHER, SURF, CHROMIUM)))
    print()

    checks = []
    checks.append(("1. start to login onload vs surf", ratio("login_ms", SURF), 0.8))
    checks.append(("1. start to login onload vs chromium --app",
                   ratio("login_ms", CHROMIUM), 0.6))
    checks.append(("2. PSS at login vs surf", ratio("login_pss", SURF), 0.8))
    checks.append(("2. PSS at login vs chromium --app", ratio("login_pss", CHROMIUM), 0.55))
    checks.append(("2. PSS with the game vs the launcher's own at login",
                   median(mine, "game_pss") / median(mine, "login_pss") if mine else None, 1.0))
    checks.append(("3. game navigation to onload vs surf loading the page",
                   ratio("game_ms", SURF), 1.1))
    idle = median(mine, "idle_pct")
    if download:
        curl_s = statistics.median(t for t, _ in download["curl"])
        mine_s = statistics.median(t for t, _ in download["launcher"])
        large_rss = max(r for _, r in download["launcher"])
        growth = large_rss - download["launcher_small_rss"]
    print("| target | ratio | limit | result |")
    print("|---|---|---|---|")
    for title, value, limit in checks:
        print("| %s | %s | %.2fx | %s |" % (title, ratio_text(value), limit,
                                           verdict(value, limit)))
    print("| 4. idle CPU of the launcher's processes, %% of one core | %s | < 0.50 %% | %s |" % (
        "n/a" if idle is None else "%.2f %%" % idle,
        "not measured" if idle is None else ("PASS" if idle < 0.5 else "FAIL")))
    if download:
        print("| 5. update download (transfer, size check, MD5) vs curl -o, %d MB | %s | 1.10x "
              "| %s |" % (download["sizes"]["large"], ratio_text(mine_s / curl_s),
                          verdict(mine_s / curl_s, 1.1)))
        print("| 5. download peak memory, %d MB file minus %d MB file | %+d KiB | < 4096 KiB "
              "| %s |" % (download["sizes"]["large"], download["sizes"]["small"], growth,
                          "PASS" if growth < 4096 else "FAIL"))
        print()
        print("download, median of %d: curl -o %.3f s (peak %d KiB), launcher %.3f s, of which "
              "the transfer to the file %.3f s (peak %d KiB; %d KiB for the %d MB file)" % (
                  runs, curl_s, max(r for _, r in download["curl"]), mine_s,
                  statistics.median(download["transfers"][:runs]), large_rss,
                  download["launcher_small_rss"], download["sizes"]["small"]))
    print()
    print("medians of %d runs (min-max in brackets)" % runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--settle", type=float, default=3.0)
    parser.add_argument("--idle", type=float, default=10.0)
    parser.add_argument("--download-mb", type=int, default=200)
    parser.add_argument("--short", action="store_true",
                        help="3 runs, for CI: the table only, never a failure on a ratio")
    parser.add_argument("--launcher-env", action="append", default=[], metavar="NAME=VALUE",
                        help="an environment variable for the launcher only (to measure a lever)")
    parser.add_argument("--newer-build", default=os.path.join(
        SOURCE_DIR, "build", "tests", "korvane-version-newer"))
    parser.add_argument("--skip-download", action="store_true")
    parser.add_argument("--only", help="measure only the program whose name starts so")
    parser.add_argument("--launcher", default=os.path.join(SOURCE_DIR, "build", "korvane"))
    parser.add_argument("--download-bench",
                        default=os.path.join(SOURCE_DIR, "build", "tests", "download_bench"))
    args = parser.parse_args()
    if args.short:
        args.runs = 3

    samples = page_runs(args, args.launcher)
    for name, runs in samples.items():
        print("%s: %s" % (name, runs), file=sys.stderr)
    download = None
    if args.skip_download:
        print("download: not measured in this run (--skip-download)")
    elif (os.access(args.download_bench, os.X_OK) and os.path.exists(args.newer_build)
          and shutil.which("curl")):
        download = download_runs(args, args.download_bench)
    else:
        print("download: %s, %s or curl missing, not measured" % (args.download_bench,
                                                                  args.newer_build))
    print_table(samples, download, args.runs)
    with open("/proc/loadavg") as f:
        print("load average at the end: %s" % " ".join(f.read().split()[:3]))
    print("cores: %d; %s" % (os.cpu_count(), "short form (CI)" if args.short else "full form"))


if __name__ == "__main__":
    main()
