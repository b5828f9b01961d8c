#!/usr/bin/env python3
"""Start-up benchmark: from exec to the main window's first page load finished, for the
client and for WebKitGTK's MiniBrowser loading the same local page, alternating, plus the
resident memory of each UI process once the page has loaded.

Run under a display, for example:
    xvfb-run -a -s "-screen 0 1920x1080x24" python3 bench/startup_bench.py \
        --client build/ci/tests/e2e/quillmere_e2e_app --runs 10
"""
import argparse
import http.server
import os
import shutil
import signal
import statistics
import subprocess
import tempfile
import threading
import time

PAGE = b"""<!doctype html><title>bench</title><p>start-up benchmark page</p>
<script>addEventListener('load', () => fetch('/loaded?' + Date.now()));</script>"""

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


class Beacon:
    """Serves the page on the loopback address and notes when its load beacon arrives."""

    def __init__(self):
        self.loaded = threading.Event()
        beacon = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = b"ok" if self.path.startswith("/loaded") else PAGE
                if self.path.startswith("/loaded"):
                    beacon.loaded.set()
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Cache-Control", "no-store")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    @property
    def url(self):
        return f"http://127.0.0.1:{self.server.server_address[1]}/"


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def one_run(command, beacon, environment, limit=30.0):
    beacon.loaded.clear()
    start = time.perf_counter()
    process = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        if not beacon.loaded.wait(limit):
            raise RuntimeError(f"no page load within {limit} s: {command[0]}")
        elapsed = time.perf_counter() - start
        time.sleep(0.3)  # let the load settle before reading the memory figure
        return elapsed, resident_kib(process.pid)
    finally:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def summary(name, results):
    times = [t * 1000 for t, _ in results]
    memory = [m / 1024 for _, m in results]
    print(f"{name:12} start-up to load: median {statistics.median(times):7.1f} ms  "
          f"mean {statistics.mean(times):7.1f} ms  min {min(times):7.1f} ms  "
          f"max {max(times):7.1f} ms | UI process RSS median {statistics.median(memory):6.1f} MiB")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--client", required=True, help="quillmere_e2e_app (or the client)")
    parser.add_argument("--minibrowser", default=MINIBROWSER)
    parser.add_argument("--runs", type=int, default=10)
    arguments = parser.parse_args()

    beacon = Beacon()
    home = tempfile.mkdtemp(prefix="quillmere-bench-")
    environment = dict(os.environ, XDG_DATA_HOME=os.path.join(home, "data"),
                       XDG_CACHE_HOME=os.path.join(home, "cache"))
    commands = {"client": [arguments.client, beacon.url],
                "MiniBrowser": [arguments.minibrowser, beacon.url]}
    results = {name: [] for name in commands}
    try:
        for name, command in commands.items():  # one warm-up each, not counted
            one_run(command, beacon, environment)
        for _ in range(arguments.runs):
            for name, command in commands.items():
                results[name].append(one_run(command, beacon, environment))
    finally:
        beacon.server.shutdown()
        shutil.rmtree(home, ignore_errors=True)
    print(f"{arguments.runs} runs each, alternating, page {beacon.url}")
    for name, runs in results.items():
        summary(name, runs)


if __name__ == "__main__":
    main()
