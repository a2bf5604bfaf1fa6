#!/usr/bin/env python3
"""Shows a 200 MB text document in WinMorlo's terminal front end, as a user
meets it on a terminal (a pseudo-terminal, so the document is paged and
escaped), from a Gopher server of this script's own on loopback. Measures the
time from choosing the document's row to its first --More-- prompt and the
peak resident memory of the program, against the same program showing a
document of 1 KB (its base). With a second binary (--vs), the two run in
turn, pair by pair, and the ratio of their first-page times is printed.
Run by hand; see README.md.

    bench/document_bench.py build-release/app/winmorlo [--vs OTHER/app/winmorlo]"""

import argparse
import os
import pty
import select
import signal
import socket
import socketserver
import statistics
import sys
import tempfile
import threading
import time
from pathlib import Path

MB = 1048576


def fail(text):
    print(text, file=sys.stderr)
    sys.exit(1)


def makedocument(path, size):
    """Lines of text with CR LF ends, a few carrying control bytes for the
    terminal to escape, then the closing "."."""
    line = b"The quick brown fox jumps over the lazy dog, line number %08d of the text.\r\n"
    marked = b"A line with an escape \x1b[2J and a C1 control \xc2\x9b in it, number %08d.\r\n"
    with open(path, "wb") as out:
        written = 0
        n = 0
        block = []
        while written < size:
            text = (marked if n % 1000 == 999 else line) % n
            block.append(text)
            written += len(text)
            n += 1
            if len(block) == 10000:
                out.write(b"".join(block))
                block = []
        out.write(b"".join(block))
        out.write(b".\r\n")


class Gopher(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


def serve(folder):
    """A Gopher server on a loopback port of the system's choosing: the menu
    for any selector but the documents' own."""
    class Handler(socketserver.BaseRequestHandler):
        def handle(self):
            selector = b""
            while not selector.endswith(b"\n"):
                got = self.request.recv(4096)
                if not got:
                    return
                selector += got
            selector = selector.strip()
            port = self.server.server_address[1]
            if selector in (b"/big", b"/small"):
                with open(folder / selector.decode()[1:], "rb") as doc:
                    try:
                        self.request.sendfile(doc)
                    except OSError:
                        pass
                return
            menu = (f"0A document of 200 MB\t/big\t127.0.0.1\t{port}\r\n"
                    f"0A document of 1 KB\t/small\t127.0.0.1\t{port}\r\n.\r\n")
            self.request.sendall(menu.encode())

    server = Gopher(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def workdir(port):
    folder = Path(tempfile.mkdtemp(prefix="docbench"))
    (folder / "winmorlo.cnf").write_text(
        f"BEGIN_HOSTS\n127.0.0.1\n{port}\n/\n127.0.0.1\n127.0.0.1\n{port}\n127.0.0.1\n{port}\n1/help\n"
        f"127.0.0.1\n1\n127.0.0.1\n25\n/var/mail/\n")
    (folder / "tmp.zor").write_text("")
    return folder


class Session:
    """The program on a pseudo-terminal of its own, read as it writes."""

    def __init__(self, binary, cwd):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DEBUGWIN")}
        env["TERM"] = "xterm"
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execve(binary, [binary, "--tty"], env)
        self.out = b""

    def type(self, keys):
        os.write(self.fd, keys)

    def waitfor(self, text, after=0, limit=120, other=None):
        """Where text (or other) appears after position after."""
        give = time.monotonic() + limit
        while self.out.find(text, after) < 0 and (other is None or self.out.find(other, after) < 0):
            if time.monotonic() > give:
                fail(f"no {text!r} within {limit} s; the end of the output: {self.out[-400:]!r}")
            ready, _, _ = select.select([self.fd], [], [], 0.5)
            if ready:
                try:
                    got = os.read(self.fd, 65536)
                except OSError:
                    got = b""
                if not got:
                    fail(f"the program ended before {text!r}: {self.out[-400:]!r}")
                self.out += got
        at = self.out.find(text, after)
        return at if at >= 0 else self.out.find(other, after)

    def finish(self):
        """Waits for the program's end; its peak resident memory in MB."""
        give = time.monotonic() + 30
        while True:
            pid, status, usage = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                break
            if time.monotonic() > give:
                os.kill(self.pid, signal.SIGKILL)
                fail("the program did not end")
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    os.read(self.fd, 65536)
                except OSError:
                    pass
        os.close(self.fd)
        if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
            fail(f"the program ended with status {status}")
        return usage.ru_maxrss / 1024


def showdocument(binary, port, row):
    """One run: the seconds from choosing row to its first page, and the peak memory."""
    folder = workdir(port)
    try:
        s = Session(binary, folder)
        s.waitfor(b"ogin")
        s.type(b"p\r")
        menu = s.waitfor(b"A document of 1 KB")
        start = time.perf_counter()
        s.type(f"{row}\r".encode())
        # The small document fits on one page.
        page = s.waitfor(b"--More--", menu, other=b"--Done--")
        first = time.perf_counter() - start
        shown = s.out[menu:page]
        if b"line number 00000000 of the text." not in shown:
            fail(f"the first page is not the document's: {shown[-400:]!r}")
        if b"\x1b[2J" in s.out[menu:] or b"\xc2\x9b" in s.out[menu:]:
            fail("a control byte of the document reached the terminal unescaped")
        s.type(b"q\r")
        s.waitfor(b"> ", page)
        s.type(b"quit\r")
        return first, s.finish()
    finally:
        for f in folder.iterdir():
            f.unlink()
        folder.rmdir()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary")
    parser.add_argument("--vs", help="another winmorlo binary, run in turn with the first")
    parser.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", "5")))
    parser.add_argument("--megabytes", type=int, default=int(os.environ.get("BENCH_MEGABYTES", "200")))
    args = parser.parse_args()
    binaries = [os.path.abspath(args.binary)] + ([os.path.abspath(args.vs)] if args.vs else [])

    data = Path(tempfile.mkdtemp(prefix="docbenchdata"))
    try:
        makedocument(data / "big", args.megabytes * MB)
        makedocument(data / "small", 1024)
        server = serve(data)
        port = server.server_address[1]
        figures = {b: {"first": [], "peak": [], "base": []} for b in binaries}
        for run in range(args.runs + 1):
            for b in binaries:
                first, peak = showdocument(b, port, 1)
                _, base = showdocument(b, port, 2)
                # The first pair warms the caches and is not counted.
                if run > 0:
                    figures[b]["first"].append(first)
                    figures[b]["peak"].append(peak)
                    figures[b]["base"].append(base)
        server.shutdown()
    finally:
        for f in data.iterdir():
            f.unlink()
        data.rmdir()

    print(f"A {args.megabytes} MB text document shown on a terminal, {args.runs} runs, medians:")
    for b in binaries:
        f = figures[b]
        first, peak, base = (statistics.median(f[k]) for k in ("first", "peak", "base"))
        print(f"  {b}: first page {first:.3f} s; peak memory {peak:.0f} MB, base (1 KB document) {base:.0f} MB, "
              f"above base {peak - base:.0f} MB (goal: at most 40 MB)")
    if args.vs:
        ratios = [a / b for a, b in zip(figures[binaries[0]]["first"], figures[binaries[1]]["first"])]
        print(f"  first page, {binaries[0]} / {binaries[1]}: median ratio {statistics.median(ratios):.2f} "
              f"(goal: at most 1.5)")


if __name__ == "__main__":
    main()
