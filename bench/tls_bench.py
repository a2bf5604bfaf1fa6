#!/usr/bin/env python3
"""Times a binary fetched over TLS as a user saves it: from vsftpd over FTPS
(AUTH TLS, data connections in TLS taking up the control connection's
session) and from gophernicus behind socat's TLS listener (gophers://), the
`winmorlo` binary through its terminal front end against `curl --ssl-reqd`
on the same server, both trusting the same test CA and both writing a new
file in the same directory. Paired runs (ours, curl, ours, curl ...) at the
full size and at a tenth of it; prints the medians, their spread, the median
of the paired ratios and the peak memory of each side. Run by hand, as root
(it installs and starts the servers); see README.md.

    bench/tls_bench.py build-release/app/winmorlo [--runs N] [--megabytes N]"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True
sys.path.insert(0, str(HERE.parent / "tests" / "realpeers"))
from ftp_peers import Session, Vsftpd, freeport, install, installed, makecerts, needvsftpd, waitport  # noqa: E402

import democampus  # noqa: E402  (ftp_peers put scripts/ on the path)

MB = 1048576
GOAL = 1.2
PACKAGES = ("gophernicus", "socat", "curl", "time", "openssl")
# No display, so winmorlo runs its terminal front end; its debug log goes where a user's would.
ENV = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DEBUGWIN")}


def fail(text):
    print(text, file=sys.stderr)
    sys.exit(1)


def measure(argv, cwd, stdin=b""):
    """Wall seconds and peak resident memory (MB) of one run. The peak comes
    from /usr/bin/time, whose child starts as a copy of that small program:
    one forked from this script would count the script's memory."""
    peakfile = Path(cwd) / ".peak"
    start = time.perf_counter()
    child = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(peakfile), *argv], cwd=cwd, input=stdin,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=ENV)
    wall = time.perf_counter() - start
    if child.returncode != 0:
        fail(f"{argv[0]} ended with status {child.returncode} in {cwd}")
    peak = int(peakfile.read_text().split()[-1]) / 1024
    peakfile.unlink()
    return wall, peak


def samebytes(a, b):
    with open(a, "rb") as x, open(b, "rb") as y:
        while True:
            p, q = x.read(MB), y.read(MB)
            if p != q:
                return False
            if not p:
                return True


class Row:
    """One line of the table: both sides' runs, each in a fresh directory
    made outside the timing, and every copy compared with the file served."""

    def __init__(self, name, served, ours, theirs):
        self.name, self.served, self.ours, self.theirs = name, served, ours, theirs
        self.times, self.peertimes, self.memory, self.peermemory = [], [], [], []

    def run(self, runs, work):
        for run in range(runs):
            for side, times, memory in ((self.ours, self.times, self.memory),
                                        (self.theirs, self.peertimes, self.peermemory)):
                place = work / f"run-{run}"
                shutil.rmtree(place, ignore_errors=True)
                argv, stdin, saved = side(place)
                wall, peak = measure(argv, place, stdin)
                if not (place / saved).exists() or not samebytes(place / saved, self.served):
                    fail(f"{self.name}: {argv[0]}'s copy differs from the file served (in {place})")
                times.append(wall)
                memory.append(peak)
                shutil.rmtree(place)

    def line(self):
        ratio = statistics.median(a / b for a, b in zip(self.times, self.peertimes))
        size = self.served.stat().st_size / MB

        def spread(times):
            return f"{statistics.median(times):.3f} s ({min(times):.3f}-{max(times):.3f})"

        def perunit(times):
            return f"{statistics.median(times) * 1000 / size:.2f}"
        met = "yes" if ratio <= GOAL else "no"
        return (f"| {self.name} | {spread(self.times)} | {spread(self.peertimes)} | {ratio:.2f} | "
                f"{max(self.memory):.0f} / {max(self.peermemory):.0f} MB | "
                f"{perunit(self.times)} / {perunit(self.peertimes)} | {met} |"), ratio


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("winmorlo", help="the winmorlo binary of a Release build")
    parser.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", 5)))
    parser.add_argument("--megabytes", type=int, default=int(os.environ.get("BENCH_MEGABYTES", 256)))
    args = parser.parse_args()
    winmorlo = os.path.abspath(args.winmorlo)
    if not os.access(winmorlo, os.X_OK):
        fail(f"no winmorlo at {winmorlo} (build first, or pass its path)")
    needvsftpd()
    for package in PACKAGES:
        if not installed(package) and not install(package):
            fail(f"could not install {package}")

    work = Path(tempfile.mkdtemp(prefix="wmtlsbench"))
    work.chmod(0o755)
    servers = []
    try:
        return bench(work, winmorlo, args, servers)
    finally:
        for server in servers:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)


class Socat:
    """gophernicus behind socat's TLS listener as an unprivileged user, with
    throttling off (-nm: no shared hit counter to sleep on; -ns: no syslog)."""

    def __init__(self, root, certs):
        self.port = freeport()
        cert, key = certs / "server.pem", certs / "server.key"
        self.process = subprocess.Popen(
            ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "socat",
             f"OPENSSL-LISTEN:{self.port},bind=127.0.0.1,reuseaddr,fork,cert={cert},key={key},verify=0",
             f"EXEC:/usr/sbin/gophernicus -h 127.0.0.1 -p {self.port} -r {root} -nm -ns -nf -nh"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        if not waitport(self.port):
            self.stop()
            fail("socat with gophernicus did not start")

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, 15)
            self.process.wait()


def bench(work, winmorlo, args, servers):
    certs = work / "certs"
    certs.mkdir()
    ca, _, _ = makecerts(certs)
    subprocess.run(["chmod", "-R", "a+rX", str(certs)], check=True)
    root = work / "root"
    root.mkdir()
    print(f"Making the files ({args.megabytes} MB and a tenth of it) ...", flush=True)
    big, small = root / "big.zip", root / "small.zip"
    with open(big, "wb") as out:
        for _ in range(args.megabytes):
            out.write(os.urandom(MB))
    with open(big, "rb") as f:
        small.write_bytes(f.read(args.megabytes * MB // 10))
    # A second entry, so the FTP site's root stays a menu to choose from.
    (root / "README").write_text("Two files to fetch.\n")
    gophers = Socat(root, certs)
    servers.append(gophers)
    (root / "gophermap").write_text(f"9Big binary\t/big.zip\t127.0.0.1\t{gophers.port}\n"
                                    f"9Small binary\t/small.zip\t127.0.0.1\t{gophers.port}\n")
    subprocess.run(["chmod", "-R", "a+rX", str(root)], check=True)
    ftpwork = work / "vsftpd"
    ftpwork.mkdir()
    ftps = Vsftpd(ftpwork, root, protocol=False, tls=(certs / "server.pem", certs / "server.key")).__enter__()
    servers.append(ftps)
    site = f"ftpes://{ftps.site}"
    listing = Session(winmorlo, work, [f"ftp {site}"], cafile=ca)
    rows = listing.rows("FTP to " + site)
    if not any(k.startswith("big.zip") for k in rows):
        fail("winmorlo did not list the FTPS site:\n" + listing.output)
    ftprow = {name: next(v for k, v in rows.items() if k.startswith(name)) for name in ("big.zip", "small.zip")}
    closed = freeport()
    curl = ["curl", "-s", "--ssl-reqd", "--cacert", str(ca)]

    def ftpours(name):
        def side(place):
            democampus.write_workdir(place, {"gopher": closed, "account": closed})
            democampus.write_setting(place / "settings.CNF", "tls.cafile", str(ca))
            return [winmorlo, "--tty"], f"public\nftp {site}\n{ftprow[name]}\nsave\n{name}\n".encode(), name
        return side

    def gopherours(row, name):
        def side(place):
            democampus.write_workdir(place, {"gopher": gophers.port, "gophers": gophers.port, "account": closed},
                                     tls_dir=certs)
            return [winmorlo, "--tty"], f"public\n{row}\nsave {name}\n\n".encode(), name
        return side

    def curlside(url, name):
        def side(place):
            place.mkdir()
            return [*curl, "-o", name, url], b"", name
        return side

    tenth = f"{args.megabytes / 10:g} MB"
    whole = f"{args.megabytes} MB"
    table = [
        Row(f"FTPS, {whole}", big, ftpours("big.zip"), curlside(f"ftp://{ftps.site}/big.zip", "big.zip")),
        Row(f"FTPS, {tenth}", small, ftpours("small.zip"), curlside(f"ftp://{ftps.site}/small.zip", "small.zip")),
        Row(f"gophers, {whole}", big, gopherours("1", "big.zip"),
            curlside(f"gophers://127.0.0.1:{gophers.port}/9/big.zip", "big.zip")),
        Row(f"gophers, {tenth}", small, gopherours("2", "small.zip"),
            curlside(f"gophers://127.0.0.1:{gophers.port}/9/small.zip", "small.zip")),
    ]
    ratios = []
    for row in table:
        print(f"Measuring: {row.name} ({args.runs} paired runs) ...", flush=True)
        row.run(args.runs, work)
    print()
    print("Wall seconds: median (min-max); ratio: median of the paired ratios; peak: the largest resident set;")
    print(f"ms a MB: the medians over the size. Goal: at most {GOAL:.1f} times curl.")
    print()
    print("| work | winmorlo --tty | curl --ssl-reqd | ratio | peak memory winmorlo / curl | ms a MB winmorlo / curl "
          "| met |")
    print("|---|---|---|---|---|---|---|")
    for row in table:
        text, ratio = row.line()
        print(text)
        ratios.append(ratio)
    return 0 if all(r <= GOAL for r in ratios) else 1


if __name__ == "__main__":
    sys.exit(main())
