#!/usr/bin/env python3
"""Opens a mail message with a large base64 attachment (50 MB decoded, a short
quoted-printable UTF-8 text before it), as a user does and through the
engine alone, against reading the mailbox file. Run by hand; see README.md.

    bench/mailopen_bench.py build-release/app/winmorlo build-release/bench/mailopen [--cold]

The user's path: the winmorlo binary's terminal front end, fed `public`,
`inbox`, `1` (Incoming Mail) and `1` (the message), its output going to a
file, the whole process timed against `cat MAILBOX > /dev/null`, in paired
runs. The Main Menu and the inbox alias come from a small Gopher server of
this script's own on loopback. The engine alone: `mailopen`, whose opening
(the message read into its parts, its text and attachment rows written) is
timed in the same process as a read of the mailbox 256 KB at a time. Peak
resident memory of each run comes from /usr/bin/time. With --cold, the mailbox's
pages are dropped from the page cache (posix_fadvise) before every run of
either side, and within mailopen before the listing, the opening and the
read; else one warm-up pair goes first and both sides run warm."""

import argparse
import base64
import os
import random
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "scripts"))
import democampus  # noqa: E402

MB = 1048576
TEXT = "Here is the data set, caf\u00e9 style."


def makembox(path, megabytes):
    rnd = random.Random(1993)
    with open(path, "wb") as out:
        out.write(b"From ada@campus.edu Wed Mar  3 14:07:09 1993\n"
                  b"From: Ada <ada@campus.edu>\nTo: demo@localhost\nSubject: The data set\n"
                  b"Date: Wed, 3 Mar 1993 14:07:09 -0500\nMIME-Version: 1.0\n"
                  b"Content-Type: multipart/mixed; boundary=\"b1\"\n\n"
                  b"--b1\nContent-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: quoted-printable\n\n"
                  b"Here is the data set, caf=C3=A9 style.\n\n"
                  b"--b1\nContent-Type: application/octet-stream; name=\"data.bin\"\n"
                  b"Content-Disposition: attachment; filename=\"data.bin\"\nContent-Transfer-Encoding: base64\n\n")
        left = megabytes * MB
        chunk = 57 * 16384
        while left > 0:
            encoded = base64.b64encode(rnd.randbytes(min(chunk, left)))
            out.write(b"\n".join(encoded[i:i + 76] for i in range(0, len(encoded), 76)) + b"\n")
            left -= chunk
        out.write(b"--b1--\n\n")


class Gopher(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


def serve():
    """The Main Menu for any selector; the inbox alias for "ainbox"."""
    class Handler(socketserver.StreamRequestHandler):
        def handle(self):
            port = self.server.server_address[1]
            if self.rfile.readline().strip() == b"ainbox":
                self.wfile.write(b"1Incoming Mail\tmail:inbox\t127.0.0.1\t%d\r\n.\r\n" % port)
            else:
                self.wfile.write(b"iMain Menu\t\t127.0.0.1\t%d\r\n.\r\n" % port)

    server = Gopher(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def dropcache(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def timed(argv, cwd=None, stdin=None, stdout=None):
    """Wall seconds, peak resident MB (by /usr/bin/time: a forked copy of
    this script would count in the child's own figure) and exit status of
    one run."""
    with tempfile.NamedTemporaryFile("r", prefix="peak") as peak:
        start = time.perf_counter()
        run = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name, *argv], cwd=cwd, input=stdin,
                             stdout=stdout or subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seconds = time.perf_counter() - start
        return seconds, int(peak.read().split()[-1]) / 1024, run.returncode


def spread(values):
    return f"{statistics.median(values):.3f} s ({min(values):.3f}-{max(values):.3f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("winmorlo")
    parser.add_argument("mailopen")
    parser.add_argument("--cold", action="store_true")
    parser.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", "9")))
    parser.add_argument("--megabytes", type=int, default=int(os.environ.get("BENCH_MEGABYTES", "50")))
    args = parser.parse_args()
    winmorlo, mailopen = os.path.abspath(args.winmorlo), os.path.abspath(args.mailopen)

    with tempfile.TemporaryDirectory(prefix="mailopenbench") as work:
        work = Path(work)
        box = work / "mail"
        box.mkdir()
        # A public user's inbox is the mail path and the placeholder login name.
        mbox = box / "DOS_User"
        makembox(mbox, args.megabytes)
        size = mbox.stat().st_size
        server = serve()
        try:
            run = work / "run"
            democampus.write_workdir(run, {"gopher": server.server_address[1], "account": 9, "nntp": 9, "smtp": 9},
                                     maildir=box)
            script = b"public\ninbox\n1\nquit\n"
            figures = {k: [] for k in ("ours", "cat", "ourspeak", "opening", "reading", "listing", "enginepeak")}
            for pair in range(args.runs + (0 if args.cold else 1)):
                if args.cold:
                    dropcache(mbox)
                with open(run / "out", "wb") as out:
                    ours, peak, code = timed([winmorlo, "--tty"], cwd=run, stdin=script, stdout=out)
                shown = (run / "out").read_bytes().decode("utf-8", "replace")
                if code != 0 or TEXT not in shown or f"data.bin  application/octet-stream  {args.megabytes}.0 MB" not in shown:
                    sys.exit(f"winmorlo did not show the message and its attachment row (exit {code}):\n{shown[-2000:]}")
                if args.cold:
                    dropcache(mbox)
                cat, _, _ = timed(["cat", str(mbox)])
                with open(run / "engine", "wb") as out:
                    _, enginepeak, code = timed([mailopen, str(mbox)] + (["--cold"] if args.cold else []), stdout=out)
                words = (run / "engine").read_text().split()
                if code != 0 or len(words) < 10:
                    sys.exit(f"mailopen failed (exit {code}): {' '.join(words)}")
                if pair > 0 or args.cold:
                    figures["ours"].append(ours)
                    figures["cat"].append(cat)
                    figures["ourspeak"].append(peak)
                    figures["listing"].append(float(words[0]))
                    figures["opening"].append(float(words[3]))
                    figures["reading"].append(float(words[9]))
                    figures["enginepeak"].append(enginepeak)
        finally:
            server.shutdown()

    f = figures
    cache = "cold (the mailbox dropped from the page cache before every run)" if args.cold else "warm"
    print(f"A message with a {args.megabytes} MB attachment, mailbox of {size / MB:.1f} MB, {args.runs} paired runs, "
          f"{cache}, medians (min-max):")
    ratio = statistics.median(a / b for a, b in zip(f["ours"], f["cat"]))
    print(f"  user's path: winmorlo --tty listed and opened {spread(f['ours'])}, peak {statistics.median(f['ourspeak']):.0f} MB; "
          f"cat > /dev/null {spread(f['cat'])}; ratio {ratio:.2f}")
    ratio = statistics.median(a / b for a, b in zip(f["opening"], f["reading"]))
    print(f"  engine: opening {spread(f['opening'])} (listing before it {spread(f['listing'])}); "
          f"reading the file {spread(f['reading'])}; ratio {ratio:.2f} (goal at most 1.5); "
          f"peak {statistics.median(f['enginepeak']):.0f} MB")


if __name__ == "__main__":
    main()
