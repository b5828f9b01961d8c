#!/usr/bin/env python3
"""Start-up benchmark: from exec to the main window's first page load, for the client and for
WebKitGTK's MiniBrowser loading the same https page, alternating, plus the resident memory of
each UI process once the page has loaded.

The client is the program itself, built with its production address on the bench's page
(the startup-bench preset), so every plug-in is set up as in the product:
    cmake --preset startup-bench && cmake --build --preset startup-bench
    xvfb-run -a -s "-screen 0 1920x1080x24" python3 bench/startup_bench.py \\
        --client build/startup-bench/quillmere --runs 9
Give --client more than once to compare builds (before and after a change) in the same run.

The page is served over https on port 443 of the loopback address under the production host,
so the bench runs as root. So that nothing on the machine changes, it runs in a mount namespace
of its own (through unshare): there the host name is mapped to the loopback address and the
bench's own authority is added to the system's trusted roots, for both programs alike. A
session bus of its own is started for the runs, as a desktop session has one.
"""
import argparse
import http.server
import os
import shutil
import signal
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HOST = "startup-bench.quillmere.com"  # the startup-bench preset's production host
PAGE = b"""<!doctype html><title>bench</title><p>start-up benchmark page</p>
<script>addEventListener('load', () => fetch('/loaded?' + Date.now()));</script>"""

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
SYSTEM_ROOTS = "/etc/ssl/certs/ca-certificates.crt"


class Beacon:
    """Serves the page over https and notes when its load beacon arrives."""

    def __init__(self, certificate, key):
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

        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(certificate, key)

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def finish_request(self, request, client_address):
                # On the connection's own thread: a connection that stalls stalls no other.
                with tls.wrap_socket(request, server_side=True) as secure:
                    super().finish_request(secure, client_address)

            def handle_error(self, request, client_address):
                pass  # a connection the browser dropped, a handshake it gave up

        self.server = Server(("127.0.0.1", 443), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    url = f"https://{HOST}/"


def make_authority(folder):
    """A root and a certificate for HOST signed by it; returns (root, certificate, key)."""
    root_key, root = os.path.join(folder, "root.key"), os.path.join(folder, "root.pem")
    key, request = os.path.join(folder, "page.key"), os.path.join(folder, "page.csr")
    certificate, extensions = os.path.join(folder, "page.pem"), os.path.join(folder, "page.ext")
    with open(extensions, "w") as text:
        text.write(f"subjectAltName=DNS:{HOST}\nbasicConstraints=CA:FALSE\n")
    quiet = dict(check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                    "/CN=startup bench root", "-keyout", root_key, "-out", root], **quiet)
    subprocess.run(["openssl", "req", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:prime256v1", "-nodes", "-subj", f"/CN={HOST}",
                    "-keyout", key, "-out", request], **quiet)
    subprocess.run(["openssl", "x509", "-req", "-in", request, "-CA", root, "-CAkey", root_key,
                    "-CAcreateserial", "-days", "2", "-extfile", extensions, "-out",
                    certificate], **quiet)
    return root, certificate, key


def enter_private_names(folder, root):
    """Inside the mount namespace: HOST on the loopback address, the bench's root trusted."""
    hosts = os.path.join(folder, "hosts")
    with open(hosts, "w") as text:
        text.write(f"127.0.0.1 localhost {HOST}\n::1 localhost\n")
    roots = os.path.join(folder, "roots.pem")
    with open(roots, "w") as text:
        with open(SYSTEM_ROOTS) as system:
            text.write(system.read())
        with open(root) as own:
            text.write(own.read())
    for private, shared in ((hosts, "/etc/hosts"), (roots, SYSTEM_ROOTS)):
        subprocess.run(["mount", "--bind", private, shared], check=True)


def memory_kib(pid):
    """Resident and proportional set sizes of one process."""
    figures = {}
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            name, _, rest = line.partition(":")
            if name in ("Rss", "Pss"):
                figures[name] = int(rest.split()[0])
    return figures.get("Rss", 0), figures.get("Pss", 0)


def one_run(command, beacon, environment, limit=30.0):
    beacon.loaded.clear()
    start = time.perf_counter()
    process = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        if not beacon.loaded.wait(limit):
            raise RuntimeError(f"no page load within {limit} s: {command[0]}")
        elapsed = time.perf_counter() - start
        time.sleep(0.3)  # let the load settle before reading the memory figures
        return (elapsed, *memory_kib(process.pid))
    finally:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def summary(name, results, reference=None):
    times = [t * 1000 for t, _, _ in results]
    resident = statistics.median(r / 1024 for _, r, _ in results)
    proportional = statistics.median(p / 1024 for _, _, p in results)
    line = (f"{name}\n    start-up to load: median {statistics.median(times):7.1f} ms  "
            f"min {min(times):7.1f} ms  max {max(times):7.1f} ms | UI process median "
            f"RSS {resident:6.1f} MiB  PSS {proportional:6.1f} MiB")
    if reference:
        ref_times = [t * 1000 for t, _, _ in reference]
        ref_resident = statistics.median(r / 1024 for _, r, _ in reference)
        line += (f" | {statistics.median(times) / statistics.median(ref_times):.3f}x time  "
                 f"{resident / ref_resident:.3f}x RSS")
    print(line)


def measure(arguments):
    folder = tempfile.mkdtemp(prefix="quillmere-bench-")
    try:
        root, certificate, key = make_authority(folder)
        enter_private_names(folder, root)
        beacon = Beacon(certificate, key)
        environment = dict(os.environ, XDG_DATA_HOME=os.path.join(folder, "data"),
                           XDG_CACHE_HOME=os.path.join(folder, "cache"))
        commands = {"MiniBrowser": [arguments.minibrowser, beacon.url]}
        for client in arguments.client:
            commands[client] = [client]
        results = {name: [] for name in commands}
        for name, command in commands.items():  # one warm-up each, not counted
            one_run(command, beacon, environment)
        for _ in range(arguments.runs):
            for name, command in commands.items():
                results[name].append(one_run(command, beacon, environment))
        beacon.server.shutdown()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"{arguments.runs} runs each, alternating, page {beacon.url}")
    summary("MiniBrowser", results["MiniBrowser"])
    for client in arguments.client:
        summary(client, results[client], results["MiniBrowser"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--client", required=True, action="append",
                        help="the program built with the startup-bench preset")
    parser.add_argument("--minibrowser", default=MINIBROWSER)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    if arguments.inside:
        measure(arguments)
        return
    if os.geteuid() != 0:
        sys.exit("the bench serves on port 443 and mounts in its own namespace: run it as root")
    clients = [option for client in arguments.client
               for option in ("--client", os.path.abspath(client))]
    command = ["unshare", "--mount", "--", "dbus-run-session", "--", sys.executable,
               os.path.abspath(__file__), "--inside", *clients, "--minibrowser",
               arguments.minibrowser, "--runs", str(arguments.runs)]
    sys.exit(subprocess.run(command).returncode)


if __name__ == "__main__":
    main()
