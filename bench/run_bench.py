#!/usr/bin/env python3
"""Times WinMorlo as a user meets it against curl and lynx on the same real
Gopher server (gophernicus under socat on loopback, started as
tests/realpeers/gopher_peers.sh starts it). Every row is measured in paired
runs, ours then theirs, and printed with the median of the paired ratios and
the peak memory of each side. Run by hand, as root; see README.md.

    bench/run_bench.py build-release/app/winmorlo [build-release/bench/gopherfetch]"""

import argparse
import filecmp
import os
import random
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

MB = 1048576
BINARY = 256 * MB
TEXT = 50 * MB
MENUS = (200000, 20000, 2000)
HERE = Path(__file__).resolve().parent
PACKAGES = ("gophernicus", "socat", "curl", "lynx", "time")


def fail(text):
    print(text, file=sys.stderr)
    sys.exit(1)


def install():
    missing = [p for p in PACKAGES if subprocess.run(
        ["dpkg-query", "-W", "-f=${Status}", p], capture_output=True, text=True).stdout.find("install ok installed") < 0]
    if missing:
        print("Installing: " + " ".join(missing), flush=True)
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        if subprocess.run(["apt-get", "install", "-y", "-q", *missing], env=env).returncode != 0:
            subprocess.run(["apt-get", "update", "-q"], env=env, check=True)
            subprocess.run(["apt-get", "install", "-y", "-q", *missing], env=env, check=True)


def freeport():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def waitport(port):
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.1)
    fail(f"gophernicus did not start on port {port}")


def gophernicus(root, port):
    """gophernicus serving root on loopback under socat as nobody, ready."""
    # Throttling off: without shared memory (-nm) there is no hit counter to
    # sleep on, and without syslog (-ns) nothing is logged a request.
    server = subprocess.Popen(
        ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "socat",
         f"TCP-LISTEN:{port},bind=127.0.0.1,reuseaddr,fork",
         f"EXEC:/usr/sbin/gophernicus -h 127.0.0.1 -p {port} -r {root} -nm -ns -nf -nh,nofork"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    waitport(port)
    return server


def measure(argv, cwd, stdin_text=b"", stdout_path=os.devnull):
    """Wall seconds and peak resident memory (MB) of one run; the output goes to
    stdout_path. The peak comes from /usr/bin/time, whose child starts as a copy
    of that small program: one forked from here would count this script's memory.
    An output file is removed first, so every run writes a new file."""
    peakfile = Path(cwd) / "peak"
    if stdout_path != os.devnull:
        Path(stdout_path).unlink(missing_ok=True)
    with open(stdout_path, "wb") as out:
        start = time.perf_counter()
        child = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(peakfile), *argv], cwd=cwd,
                               input=stdin_text, stdout=out, stderr=subprocess.DEVNULL, env=ENV)
        wall = time.perf_counter() - start
    if child.returncode != 0:
        fail(f"{argv[0]} ended with status {child.returncode}")
    return wall, int(peakfile.read_text().split()[-1]) / 1024


class Row:
    """One line of the table: ours and the peer's command, the check of each result, the goal."""

    def __init__(self, name, ours, peer, peername, check, goal, units, unit):
        self.name, self.ours, self.peer, self.peername, self.check, self.goal = name, ours, peer, peername, check, goal
        self.units, self.unit = units, unit
        self.times, self.peertimes, self.memory, self.peermemory = [], [], [], []

    def run(self, runs):
        for _ in range(runs):
            for side, (times, memory) in ((self.ours, (self.times, self.memory)),
                                          (self.peer, (self.peertimes, self.peermemory))):
                wall, peak = side()
                times.append(wall)
                memory.append(peak)
        self.check()

    def ratio(self):
        return statistics.median(a / b for a, b in zip(self.times, self.peertimes))

    def spread(self, times):
        return f"{min(times):.3f}-{max(times):.3f}"

    def perunit(self, times):
        """Median milliseconds a unit (a MB or a thousand rows): equal at both sizes when growth is linear."""
        return f"{statistics.median(times) * 1000 / self.units:.2f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("winmorlo", help="the winmorlo binary of a Release build")
    parser.add_argument("gopherfetch", nargs="?", help="bench/gopherfetch of the same build, for the engine-only row")
    parser.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", 5)))
    args = parser.parse_args()
    winmorlo = os.path.abspath(args.winmorlo)
    gopherfetch = os.path.abspath(args.gopherfetch) if args.gopherfetch else None
    if os.getuid() != 0:
        fail("run as root: gophernicus is installed and started as root (it then runs as nobody)")
    install()

    work = Path(tempfile.mkdtemp(prefix="wmbench"))
    servers = []
    try:
        bench(work, winmorlo, gopherfetch, args.runs, servers)
    finally:
        for server in servers:
            os.killpg(server.pid, 15)
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


def makefiles(root, port):
    random.seed(11)
    with open(root / "big.bin", "wb") as f:
        for _ in range(BINARY // MB):
            f.write(os.urandom(MB))
    with open(root / "big.bin", "rb") as f:
        (root / "small.bin").write_bytes(f.read(BINARY // 10))
    # Lines of words of varied length, no line a lone dot: 50 MB, and its first tenth.
    words = [w * n for w in "abcdefghij" for n in range(1, 8)]
    text = []
    size = 0
    while size < TEXT:
        line = " ".join(random.choice(words) for _ in range(random.randint(4, 14))) + "\n"
        text.append(line)
        size += len(line)
    (root / "big.txt").write_text("".join(text))
    (root / "small.txt").write_text("".join(text[:len(text) // 10]))
    for rows in MENUS:
        folder = root / f"menu{rows}"
        folder.mkdir()
        (folder / "gophermap").write_text("".join(
            f"0Item number {i}\t/big.txt\t127.0.0.1\t{port}\n" for i in range(1, rows + 1)))
    (root / "gophermap").write_text(
        f"9Big binary\t/big.bin\t127.0.0.1\t{port}\n"
        f"0Big text\t/big.txt\t127.0.0.1\t{port}\n"
        f"1Menu of 200000 rows\t/menu200000\t127.0.0.1\t{port}\n"
        f"1Menu of 20000 rows\t/menu20000\t127.0.0.1\t{port}\n"
        f"9Small binary\t/small.bin\t127.0.0.1\t{port}\n"
        f"0Small text\t/small.txt\t127.0.0.1\t{port}\n"
        f"1Menu of 2000 rows\t/menu2000\t127.0.0.1\t{port}\n")


def workdir(path, port):
    path.mkdir()
    (path / "mail").mkdir()
    values = ["127.0.0.1", port, "/", "127.0.0.1", "127.0.0.1", port, "127.0.0.1", port, "/",
              "127.0.0.1", port, "127.0.0.1", port, f"{path}/mail/"]
    (path / "winmorlo.cnf").write_text("WinMorlo benchmark\nBEGIN_HOSTS\n" + "".join(f"{v}\n" for v in values))
    (path / "tmp.zor").write_text("use the hosts of winmorlo.cnf\n")


def servetree(work, servers):
    """Makes the served files under work, starts gophernicus on them (added
    to servers, to be stopped) and a working directory whose hosts are it;
    answers the served folder, the server's port and that directory."""
    root = work / "root"
    root.mkdir()
    port = freeport()
    print("Making the files ...", flush=True)
    makefiles(root, port)
    subprocess.run(["chmod", "-R", "a+rX", str(work)], check=True)
    servers.append(gophernicus(root, port))
    run = work / "run"
    workdir(run, port)
    return root, port, run


def bench(work, winmorlo, gopherfetch, runs, servers):
    root, port, run = servetree(work, servers)
    url = f"gopher://127.0.0.1:{port}"
    out = run / "out"

    def ours(*lines):
        script = ("public\n" + "".join(line + "\n" for line in lines)).encode()
        return lambda: measure([winmorlo, "--tty"], run, script, out)

    def opened(path):
        # The document or menu named on the command line: one connection, as curl's.
        return lambda: measure([winmorlo, "--tty", f"{url}/{path}"], run, b"public\n", out)

    def saved(row):
        # Choosing a binary asks for its name first; the answer is the next line.
        def side():
            (run / "saved.bin").unlink(missing_ok=True)
            return ours(row, "saved.bin")()
        return side

    def savedbyaddress(served):
        # Opened by its address, the binary is asked for by name and saved, then the Main Menu opens.
        def side():
            (run / "saved.bin").unlink(missing_ok=True)
            return measure([winmorlo, "--tty", f"{url}/9/{served}"], run, b"public\nsaved.bin\n", out)
        return side

    def peer(*argv, stdout=os.devnull, new=None):
        def side():
            if new:
                (run / new).unlink(missing_ok=True)
            return measure(list(argv), run, b"", stdout)
        return side

    def samebytes(path, want, who):
        if not filecmp.cmp(path, want, shallow=False):
            fail(f"{who}: the copy differs from the file served")

    def checkbinary(served):
        def check():
            samebytes(run / "saved.bin", served, "winmorlo save")
            samebytes(run / "curl.bin", served, "curl -o")
        return check

    def checktext(served):
        def check():
            want = served.read_bytes()
            if want not in out.read_bytes():
                fail("winmorlo did not show the text document byte for byte")
            # The server sends text with CR LF line ends, as Gopher does.
            if (run / "curl.txt").read_bytes() != want.replace(b"\n", b"\r\n"):
                fail("curl: the copy differs from the file served")
        return check

    def checkmenu(lines, peerout, peerpattern):
        def check():
            shown = out.read_bytes().decode("latin-1")
            ours = len(re.findall(r"^(?:-->)? *\d+\. Item number \d+$", shown, re.MULTILINE))
            theirs = len(re.findall(peerpattern, peerout.read_bytes().decode("latin-1"), re.MULTILINE))
            if ours != lines or theirs != lines:
                fail(f"menu of {lines} rows: winmorlo showed {ours}, the peer {theirs}")
        return check

    def binaryrow(row, served, size, goal):
        return Row(f"{size} binary, chosen and saved", saved(row),
                   peer("curl", "-s", "-o", "curl.bin", f"{url}/9/{served}", new="curl.bin"), "curl -o",
                   checkbinary(root / served), goal, (root / served).stat().st_size / MB, "MB")

    def addressrow(served, size):
        return Row(f"{size} binary, opened by its address on the command line and saved", savedbyaddress(served),
                   peer("curl", "-s", "-o", "curl.bin", f"{url}/9/{served}", new="curl.bin"), "curl -o",
                   checkbinary(root / served), "(extra)", (root / served).stat().st_size / MB, "MB")

    def textrow(row, name, size, goal):
        return Row(f"{size} text document, shown", ours(row),
                   peer("curl", "-s", f"{url}/0/{name}", stdout=run / "curl.txt"), "curl", checktext(root / name),
                   goal, (root / name).stat().st_size / MB, "MB")

    def urltextrow(name, size, goal):
        return Row(f"{size} text document, opened by its URL", opened(f"0/{name}"),
                   peer("curl", "-s", f"{url}/0/{name}", stdout=run / "curl.txt"), "curl", checktext(root / name),
                   goal, (root / name).stat().st_size / MB, "MB")

    def urlmenurow(lines, goal):
        return Row(f"{lines:,}-line menu, opened by its URL", opened(f"1/menu{lines}"),
                   peer("curl", "-s", f"{url}/1/menu{lines}", stdout=run / "curl.menu"), "curl",
                   checkmenu(lines, run / "curl.menu", r"^0Item number \d+\t"), goal, lines / 1000, "1,000 rows")

    def menurow(row, lines, goal):
        return Row(f"{lines:,}-line menu, shown", ours(row),
                   peer("curl", "-s", f"{url}/1/menu{lines}", stdout=run / "curl.menu"), "curl",
                   checkmenu(lines, run / "curl.menu", r"^0Item number \d+\t"), goal, lines / 1000, "1,000 rows")

    def checkmainmenu():
        if len(re.findall(r"^(?:-->)? *\d+\. ", out.read_bytes().decode("latin-1"), re.MULTILINE)) != 7:
            fail("winmorlo did not show the Main Menu's 7 rows")

    # The rows of the server's menu: 1 big.bin, 2 big.txt, 3..4 menus, 5 small.bin, 6 small.txt, 7 menu2000.
    rows = [
        binaryrow("1", "big.bin", "256 MB", "at most 1.0"),
        binaryrow("5", "small.bin", "25.6 MB", "(growth)"),
        textrow("2", "big.txt", "50 MB", "at most 1.1"),
        textrow("6", "small.txt", "5 MB", "(growth)"),
        menurow("3", 200000, "at most 1.5; under 150 bytes a row"),
        menurow("4", 20000, "(growth)"),
        menurow("7", 2000, "(growth)"),
        urltextrow("big.txt", "50 MB", "at most 1.1"),
        urlmenurow(200000, "at most 1.5"),
        # What every row through the Main Menu includes and curl's fetch does not.
        Row("Main Menu alone (start and one connection)", ours(),
            peer("curl", "-s", f"{url}/1/", stdout=run / "curl.main"), "curl", checkmainmenu, "(what each row includes)",
            1, "run"),
        Row("20,000-line menu, shown, against lynx", ours("4"),
            peer("lynx", "-dump", f"{url}/1/menu20000", stdout=run / "lynx.menu"), "lynx -dump",
            checkmenu(20000, run / "lynx.menu", r"^\(FILE\) \[\d+\]Item number \d+$"), "below 0.25",
            20, "1,000 rows"),
    ]
    rows.append(addressrow("big.bin", "256 MB"))
    for row in rows:
        print(f"Measuring: {row.name} ({runs} paired runs) ...", flush=True)
        row.run(runs)
    print()
    print("Wall seconds: median (min-max); ratio: median of the paired ratios; peak: the largest resident set.")
    print()
    print("| work | WinMorlo | peer | ratio | peak memory WinMorlo / peer | ms a unit WinMorlo / peer | goal |")
    print("|---|---|---|---|---|---|---|")
    for row in rows:
        print(f"| {row.name} | {statistics.median(row.times):.3f} s ({row.spread(row.times)}) | {row.peername} "
              f"{statistics.median(row.peertimes):.3f} s ({row.spread(row.peertimes)}) | {row.ratio():.2f} | "
              f"{max(row.memory):.0f} / {max(row.peermemory):.0f} MB | "
              f"{row.perunit(row.times)} / {row.perunit(row.peertimes)} a {row.unit} | {row.goal} |")
    big_menu, small_menu = rows[4], rows[5]
    perrow = (statistics.median(big_menu.memory) - statistics.median(small_menu.memory)) * MB / (200000 - 20000)
    heap = [heappeak(work, run, winmorlo, row) for row in ("3", "4")]
    print()
    print(f"Menu rows (200,000 against 20,000): {(heap[0] - heap[1]) / (200000 - 20000):.0f} bytes of heap a row "
          f"at its peak, {perrow:.0f} bytes of peak resident memory a row")
    if gopherfetch:
        # Not a user's path: the engine's fetch into its local copy alone, for comparing with the whole program.
        engine = Row("256 MB binary, engine only", peer(gopherfetch, "--quiet", "--out", "fetch.bin", "9",
                                                        "127.0.0.1", str(port), "/big.bin", new="fetch.bin"),
                     peer("curl", "-s", "-o", "curl.bin", f"{url}/9/big.bin", new="curl.bin"), "curl -o",
                     lambda: samebytes(run / "fetch.bin", root / "big.bin", "gopherfetch"), "", 256, "MB")
        engine.run(runs)
        print(f"Engine only (gopherfetch, not the user's path): {statistics.median(engine.times):.3f} s against "
              f"curl -o {statistics.median(engine.peertimes):.3f} s, ratio {engine.ratio():.2f}")


def heappeak(work, run, winmorlo, row):
    """The most heap one run of winmorlo held, counted by bench/heappeak.c
    preloaded into it (started directly: a program in between would count too)."""
    shim = work / "heappeak.so"
    if not shim.exists():
        subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", str(shim), str(HERE / "heappeak.c"), "-ldl"], check=True)
    counted = work / "heappeak.out"
    subprocess.run([winmorlo, "--tty"], cwd=run, input=f"public\n{row}\n".encode(), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=dict(ENV, LD_PRELOAD=str(shim), HEAPPEAK_OUT=str(counted)),
                   check=True)
    return int(counted.read_text())


# No display, so winmorlo runs its terminal front end; its debug log goes where a user's would.
ENV = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DEBUGWIN")}

if __name__ == "__main__":
    main()
