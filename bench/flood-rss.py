#!/usr/bin/env python3
"""Peak memory, time and disk of the tool and the window against terminal servers that misbehave
(tests/support/misbehaving-server.py) and a pseudo-terminal that floods, on 127.0.0.1 only.

  bench/flood-rss.py TOOL [WINDOW]      e.g. bench/flood-rss.py build-test/hdvistrel-cli build-test/hdvistrel

For each case the tool runs `status` with --timeout 10 in a scratch settings file and data folder; the
window (if given) runs offscreen for 15 s on the same port. The peak is the process's VmHWM from /proc,
read until it ends; the as-run figures are the largest daily file and its longest line.
"""
import os
import pty
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "tests", "support", "misbehaving-server.py")
CASES = [("flood", "tcp"), ("escaped", "rfc2217"), ("negotiate", "rfc2217"), ("subneg", "rfc2217"),
         ("silent", "tcp"), ("pty", None)]


def peak_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def measure(command, env, limit_s):
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    err = []
    reader = threading.Thread(target=lambda: err.append(process.stderr.read()), daemon=True)
    reader.start()
    peak = 0
    while process.poll() is None:
        peak = max(peak, peak_kib(process.pid))
        if time.monotonic() - start > limit_s:
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            break
        time.sleep(0.05)
    seconds = time.monotonic() - start
    reader.join(5)
    text = (err[0] if err else b"").decode(errors="replace").strip().splitlines()
    return peak, seconds, process.returncode, text[-1] if text else ""


def as_run_figures(folder):
    largest, longest = 0, 0
    for root, _, files in os.walk(folder):
        for name in files:
            if name.endswith(".log"):
                path = os.path.join(root, name)
                largest = max(largest, os.path.getsize(path))
                with open(path, "rb") as f:
                    for line in f:
                        longest = max(longest, len(line))
    return largest, longest


def pty_flood():
    master, slave = pty.openpty()
    path = os.ttyname(slave)

    def flood():
        chunk = b"Z" * 4096
        try:
            while True:
                os.write(master, chunk)
        except OSError:
            pass

    threading.Thread(target=flood, daemon=True).start()
    return path, (master, slave)


def main():
    tool = sys.argv[1]
    window = sys.argv[2] if len(sys.argv) > 2 else None
    print(f"{'case':10} {'program':7} {'peak MiB':>8} {'seconds':>8} {'exit':>5} {'as-run MiB':>10} "
          f"{'longest line':>12}  last message")
    for mode, scheme in CASES:
        for program in [p for p in (tool, window) if p]:
            with tempfile.TemporaryDirectory() as scratch:
                env = dict(os.environ, XDG_DATA_HOME=os.path.join(scratch, "data"),
                           XDG_CONFIG_HOME=os.path.join(scratch, "config"), QT_QPA_PLATFORM="offscreen")
                server = None
                keep = None
                if scheme:
                    server = subprocess.Popen([sys.executable, SERVER, mode], stdout=subprocess.PIPE)
                    port = f"{scheme}://127.0.0.1:{int(server.stdout.readline())}"
                else:
                    port, keep = pty_flood()
                settings = os.path.join(scratch, "HDVistrel.ini")
                with open(settings, "w") as f:
                    f.write("[FormInit]\nQX_Model=5\n")
                if program == tool:
                    command = [tool, "--settings", settings, "--port", port, "--timeout", "10", "status"]
                    figures = measure(command, env, 120)
                else:
                    command = [window, "--settings", settings, "--port", port]
                    figures = measure(command, env, 15)
                largest, longest = as_run_figures(os.path.join(scratch, "data"))
                if server:
                    server.kill()
                    server.wait()
                if keep:
                    for fd in keep:
                        os.close(fd)
                peak, seconds, code, last = figures
                name = "tool" if program == tool else "window"
                print(f"{mode:10} {name:7} {peak / 1024:8.0f} {seconds:8.1f} {code!s:>5} {largest / 2**20:10.1f} "
                      f"{longest:12}  {last[:100]}", flush=True)


if __name__ == "__main__":
    main()
