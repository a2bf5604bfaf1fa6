#!/usr/bin/env python3
"""Times an IMAP folder listed as a user lists it: `winmorlo --tty` opening
the inbox (the mail path names a Dovecot of the benchmark's own on loopback)
and quitting once its rows are shown, beside a peer reading the same data
from the same server (UID FETCH 1:* of FLAGS and ENVELOPE). Debian 12's
curl (7.88) cannot be that peer: past ten messages it ends such a command
with "Too large response headers" (it counts every untagged line of the
reply against a 300 KB limit, again for each line), so the peer is Python's
own imaplib sending the same command on one connection. Paired runs (ours, peer, ours, peer ...), at the full size and at a
tenth of it; prints the median times, their ratio, the peak memory of each
and what a listed message costs WinMorlo. Run by hand, as root (it starts
Dovecot); see README.md."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True
sys.path.insert(0, str(HERE.parent / "tests" / "realpeers"))
sys.path.insert(0, str(HERE.parent / "scripts"))
import democampus  # noqa: E402
from dovecot import Dovecot, message  # noqa: E402
from ftp_bench import timed  # noqa: E402

# The peer: one connection, one UID FETCH of the whole folder.
IMAPLIB = """
import imaplib, sys
imap = imaplib.IMAP4("127.0.0.1", int(sys.argv[1]))
imap.login(sys.argv[2], sys.argv[3])
imap.select("INBOX", readonly=True)
typ, data = imap.uid("FETCH", "1:*", "(FLAGS ENVELOPE)")
assert typ == "OK" and len(data) >= int(sys.argv[4])
imap.logout()
"""

USER = "benchreader"
PASSWORD = "bench-secret"
GOAL_RATIO = 1.5
GOAL_BYTES = 400


def heappeak(binary, workdir, script, work):
    """The most heap one run held, counted by bench/heappeak.c preloaded into it."""
    shim = work / "heappeak.so"
    if not shim.exists():
        subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", str(shim), str(HERE / "heappeak.c"), "-ldl"],
                       check=True)
    counted = work / "heappeak.out"
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    subprocess.run([binary, "--tty"], cwd=workdir, input=script, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=dict(env, LD_PRELOAD=str(shim), HEAPPEAK_OUT=str(counted)),
                   check=True)
    return int(counted.read_text())


def measure(binary, count, runs, campus, work):
    mail = [(f"{n:06d}.bench", message(n, f"Subject of message {n}", f"Body {n}.")) for n in range(count)]
    with Dovecot(USER, PASSWORD, mail) as server:
        workdir = work / f"w{count}"
        democampus.write_workdir(workdir, campus.ports, maildir=f"imap://{USER}@127.0.0.1:{server.port}/")
        script = f"public\ninbox\n{PASSWORD}\nquit\n".encode()
        peer = [sys.executable, "-c", IMAPLIB, str(server.port), USER, PASSWORD, str(count)]
        # Dovecot builds its index on the first reading; neither side pays for it.
        timed(peer, workdir)
        ours, theirs, ratios, memory, peer_memory = [], [], [], [], []
        for _ in range(runs):
            t, m = timed([binary, "--tty"], workdir, script)
            ours.append(t)
            memory.append(m)
            u, n = timed(peer, workdir)
            theirs.append(u)
            peer_memory.append(n)
            ratios.append(t / u)
        heap = heappeak(binary, workdir, script, work)
        return {
            "heap": heap,
            "ours": statistics.median(ours), "theirs": statistics.median(theirs),
            "ratio": statistics.median(ratios), "spread": (min(ratios), max(ratios)),
            "memory": statistics.median(memory), "peer_memory": statistics.median(peer_memory),
        }


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else HERE.parent / "build-test" / "app" / "winmorlo")
    if not os.access(binary, os.X_OK):
        print(f"no winmorlo at {binary} (build first, or pass its path)")
        return 2
    if os.geteuid() != 0 or not Dovecot.available():
        print("run as root with dovecot-imapd installed")
        return 2
    count = int(os.environ.get("BENCH_MESSAGES", "100000"))
    runs = int(os.environ.get("BENCH_RUNS", "5"))
    work = Path(tempfile.mkdtemp(prefix="wmimapbench"))
    try:
        with democampus.Campus() as campus:
            small = measure(binary, count // 10, runs, campus, work)
            full = measure(binary, count, runs, campus, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("| messages | WinMorlo | imaplib | ratio (min-max) | peak memory WinMorlo / imaplib |")
    print("|---|---|---|---|---|")
    for n, r in ((count // 10, small), (count, full)):
        print(f"| {n:,} | {r['ours']:.3f} s | {r['theirs']:.3f} s | {r['ratio']:.2f} "
              f"({r['spread'][0]:.2f}-{r['spread'][1]:.2f}) | {r['memory']:.0f} / {r['peer_memory']:.0f} MB |")
    per = (full["heap"] - small["heap"]) / (count - count // 10)
    rss = (full["memory"] - small["memory"]) * 1024 * 1024 / (count - count // 10)
    print(f"\nheap a listed message costs: {per:.0f} bytes (goal under {GOAL_BYTES}); "
          f"resident memory: {rss:.0f} bytes")
    print(f"ratio at {count:,}: {full['ratio']:.2f} (goal at most {GOAL_RATIO})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
