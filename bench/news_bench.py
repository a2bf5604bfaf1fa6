#!/usr/bin/env python3
"""Times WinMorlo's news reading: the thread list of a group of 100,000
articles from a small NNTP server on loopback (newsthreads) against reading
the same reply raw from the socket, in paired runs, once from a server with
an overview (OVER) and once from one without (XHDR Subject), and the load and
save of a newsrc of 5,000 groups (newsrcbench). Run by hand; see README.md.

usage: news_bench.py BENCH-DIR      (the build's bench folder, with both programs)

With --pty it times, on a terminal, the winmorlo binary, tin and slrn
showing the first screen of a group's thread list from a news server that
bench/inn_bench.sh has started and filled (which calls it so); with --batch
it writes that group's articles as an rnews batch.

usage: news_bench.py --pty WINMORLO PORT GROUP
       news_bench.py --batch GROUP > BATCH
"""

import email.utils
import fcntl
import os
import pty
import random
import re
import select
import shutil
import signal
import socket
import socketserver
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
from pathlib import Path

GROUP = "bench.threads"
ARTICLES = int(os.environ.get("BENCH_ARTICLES", "100000"))
GROUPS = int(os.environ.get("BENCH_GROUPS", "5000"))
RUNS = int(os.environ.get("BENCH_RUNS", "9"))

WORDS = ("library hours exam schedule parking permit lab printer network outage "
         "seminar thesis deadline housing lottery cafeteria menu concert tickets "
         "shuttle route grades appeal workshop compiler bug lecture notes").split()


def make_group(rnd):
    """Article numbers and subjects: a thread is started now and then, the
    rest reply to a recent one, and one number in 250 has expired."""
    numbers, subjects, topics = [], [], []
    number = 0
    while len(numbers) < ARTICLES:
        number += 1
        if number % 250 == 0:
            continue
        if not topics or rnd.random() < 0.3:
            topic = " ".join(rnd.choice(WORDS) for _ in range(rnd.randrange(3, 8))) + f" #{len(topics)}"
            topics.append(topic)
            subject = topic
        else:
            topic = topics[max(0, len(topics) - 1 - int(rnd.expovariate(1 / 300)))]
            subject = rnd.choice(("Re: ", "Re: ", "Re: ", "RE: ", "re:")) + topic
        numbers.append(number)
        subjects.append(subject)
    return numbers, subjects


def subject_key(subject):
    if len(subject) > 3 and subject[:3].lower() == "re:":
        return subject[4:] if subject[3] == " " else subject[3:]
    return subject


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, numbers, subjects, overview):
        super().__init__(("127.0.0.1", 0), Handler)
        self.first, self.last = numbers[0], numbers[-1]
        self.overview = None
        if overview:
            # The fields a real overview holds, each article replying to the one before.
            rows = [f"{n}\t{s}\tReader {n % 97} <r{n % 97}@campus.edu>\tMon, 6 Sep 1993 08:00:00 -0400\t"
                    f"<{n}@campus.edu>\t<{n - 1}@campus.edu>\t{1200 + n % 800}\t{20 + n % 40}\r\n"
                    for n, s in zip(numbers, subjects)]
            self.overview = ("224 Overview information follows\r\n" + "".join(rows) + ".\r\n").encode("latin-1")
        # The whole reply is made once, so that the server sends at the
        # socket's speed and both readers wait for the same bytes.
        lines = [f"{n} {s}\r\n" for n, s in zip(numbers, subjects)]
        self.xhdr = ("221 Subject fields follow\r\n" + "".join(lines) + ".\r\n").encode("latin-1")
        self.count = len(numbers)


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        server = self.server
        self.wfile.write(b"200 bench news server ready (posting ok)\r\n")
        for raw in self.rfile:
            words = raw.decode("latin-1").split()
            verb = words[0].upper() if words else ""
            if verb == "GROUP" and words[1:] == [GROUP]:
                self.wfile.write(f"211 {server.count} {server.first} {server.last} {GROUP}\r\n".encode())
            elif verb == "GROUP":
                self.wfile.write(b"411 no such group\r\n")
            elif verb == "XHDR" and words[1:] == ["Subject", f"{server.first}-{server.last}"]:
                self.wfile.write(server.xhdr)
            elif verb == "CAPABILITIES" and server.overview:
                self.wfile.write(b"101 Capability list:\r\nVERSION 2\r\nREADER\r\nOVER\r\n.\r\n")
            elif verb == "OVER" and server.overview and words[1:] == [f"{server.first}-{server.last}"]:
                self.wfile.write(server.overview)
            elif verb == "QUIT":
                self.wfile.write(b"205 bye\r\n")
                return
            else:
                self.wfile.write(b"500 not served here\r\n")


def make_newsrc(path, rnd):
    """Joined groups with read marks of a few ranges each, as a long-used newsrc has."""
    with open(path, "w") as out:
        out.write("alt.lastnew! 731289600\n")
        for g in range(GROUPS):
            top = rnd.randrange(100, 60000)
            marks, n = [], 1
            for _ in range(rnd.randrange(1, 8)):
                upper = min(top, n + rnd.randrange(1, top // 4 + 2))
                marks.append(f"{n}-{upper}" if upper > n else str(n))
                n = upper + rnd.randrange(2, 50)
                if n > top:
                    break
            out.write(f"{rnd.choice(WORDS)}.{rnd.choice(WORDS)}.group{g}: {','.join(marks)}\n")


def rnews_batch(group, out):
    """The group as articles in an rnews batch: the subjects of make_group,
    the replies referring to the first article of their topic, dated a few
    seconds apart over the last days (INN2 refuses articles older than ten
    days)."""
    numbers, subjects = make_group(random.Random(1993))
    start = time.time() - 6 * 86400
    firsts = {}
    for i, (n, subject) in enumerate(zip(numbers, subjects)):
        key = subject_key(subject)
        first = firsts.setdefault(key, n)
        head = [f"Path: bench!not-for-mail", f"From: Reader {n % 97} <r{n % 97}@campus.edu>",
                f"Newsgroups: {group}", f"Subject: {subject}",
                f"Date: {email.utils.formatdate(start + i * 5)}", f"Message-ID: <{n}.{group}@campus.edu>"]
        if first != n:
            head.append(f"References: <{first}.{group}@campus.edu>")
        text = ("\n".join(head) + f"\n\nArticle {n} of the bench group.\n").encode("latin-1")
        out.write(b"#! rnews %d\n" % len(text) + text)


class Terminal:
    """A program on a pseudo-terminal of 80 by 24 of its own, its output read
    as it comes."""

    def __init__(self, argv, cwd, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
            try:
                os.chdir(cwd)
                os.execvpe(argv[0], argv, env)
            finally:
                os._exit(127)
        self.out = b""

    def type(self, keys):
        os.write(self.fd, keys)

    def waitfor(self, text, after=0, limit=60):
        """Where text appears in the output at or after position after."""
        give = time.monotonic() + limit
        while (at := self.out.find(text, after)) < 0:
            if time.monotonic() > give:
                raise RuntimeError(f"no {text!r} within {limit} s: {self.out[-300:]!r}")
            if select.select([self.fd], [], [], 0.5)[0]:
                try:
                    got = os.read(self.fd, 65536)
                except OSError:
                    got = b""
                if not got:
                    raise RuntimeError(f"the program ended before {text!r}: {self.out[-300:]!r}")
                self.out += got
        return at

    def kill(self):
        """Ends the program; its peak resident memory in MB."""
        os.kill(self.pid, signal.SIGKILL)
        _, _, usage = os.wait4(self.pid, 0)
        os.close(self.fd)
        return usage.ru_maxrss / 1024


class Relay(socketserver.ThreadingTCPServer):
    """A relay to the news server on port. With hide, its CAPABILITIES reply
    lists no OVER, so that a client that prefers the overview reads the
    thread list by XHDR; everything else passes as it comes."""
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, hide):
        self.target = port
        self.hide = hide
        super().__init__(("127.0.0.1", 0), CapabilityRelay)
        threading.Thread(target=self.serve_forever, daemon=True).start()


class CapabilityRelay(socketserver.BaseRequestHandler):
    def handle(self):
        server = socket.create_connection(("127.0.0.1", self.server.target))
        asked = threading.Event()

        def upstream():
            lines = self.request.makefile("rb")
            for line in lines:
                if self.server.hide and line.split()[:1] == [b"CAPABILITIES"]:
                    asked.set()
                server.sendall(line)
            server.shutdown(socket.SHUT_WR)

        threading.Thread(target=upstream, daemon=True).start()
        replies = server.makefile("rb")
        while True:
            if asked.is_set():
                asked.clear()
                for line in replies:
                    if line.split()[:1] not in ([b"OVER"], [b"XOVER"]):
                        self.request.sendall(line)
                    if line == b".\r\n":
                        break
                continue
            chunk = replies.read1(65536)
            if not chunk:
                break
            self.request.sendall(chunk)
        server.close()


def news_workdir(work, host, group):
    """A working directory of its own whose news host is host, the group
    joined in its newsrc."""
    folder = Path(tempfile.mkdtemp(dir=work))
    (folder / "winmorlo.cnf").write_text(
        f"BEGIN_HOSTS\n127.0.0.1\n70\n/\n{host}\n127.0.0.1\n70\n127.0.0.1\n70\n1/help\n"
        f"127.0.0.1\n1\n127.0.0.1\n25\n/var/mail/\n")
    (folder / "tmp.zor").write_text("")
    (folder / "newsrc.CNF").write_text(f"{group}: \n")
    return folder


def winmorlo_index(binary, port, group, work):
    """WinMorlo opened on the group (news:GROUP, the news host on port):
    the clock runs from the key that leaves the start-up form to the prompt
    under the first screen of the thread list."""
    folder = news_workdir(work, f"127.0.0.1:{port}", group)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DEBUGWIN")}
    t = Terminal([binary, "--tty", f"news:{group}"], folder, {**env, "TERM": "xterm"})
    t.waitfor(b"Login, Public, Config or Quit")
    start = time.perf_counter()
    t.type(b"p\r")
    index = t.waitfor(b"unread notes)\r\n-->")
    t.waitfor(b"\r\n> ", index)
    took = time.perf_counter() - start
    return took, t.kill()


def tin_index(port, group, home):
    """tin -r at its group selection: the clock runs from the Enter that
    opens the group to the last help line under its index."""
    env = {**os.environ, "TERM": "xterm", "HOME": str(home), "NNTPSERVER": "127.0.0.1"}
    t = Terminal(["tin", "-r", "-p", str(port)], home, env)
    # The first start of all shows a welcome page first.
    if not (home / ".tin").exists():
        t.waitfor(b"Press <RETURN> to continue")
        t.type(b"\r")
    t.waitfor(b"*** End of groups ***")
    start = time.perf_counter()
    t.type(b"\r")
    t.waitfor(b"t=tag; w=post", t.out.find(b"*** End of groups ***"))
    took = time.perf_counter() - start
    return took, t.kill()


def slrn_index(port, group, home):
    """slrn --nntp at its group list: the clock runs from the Enter that
    opens the group to the help line under its article list."""
    env = {**os.environ, "TERM": "xterm", "HOME": str(home), "NNTPSERVER": "127.0.0.1"}
    t = Terminal(["slrn", "--nntp", "-h", "127.0.0.1", "-p", str(port)], home, env)
    shown = t.waitfor(b"SPC:Select  p:Post")
    start = time.perf_counter()
    t.type(b"\r")
    t.waitfor(b"d:Mark-as-Read  n:Next  p:Prev  q:Quit", shown)
    took = time.perf_counter() - start
    return took, t.kill()


def terminals(winmorlo, port, group):
    """Paired runs of the thread list on a terminal: WinMorlo from the
    overview (straight to the server, and through the relay) and by XHDR
    (through the relay), tin and slrn; medians, spread and peak memory."""
    winmorlo = os.path.abspath(winmorlo)
    relays = [Relay(port, hide=False), Relay(port, hide=True)]
    relayed, hidden = (r.server_address[1] for r in relays)
    with tempfile.TemporaryDirectory(prefix="wmnewspty") as work:
        work = Path(work)
        tinhome, slrnhome = work / "tin", work / "slrn"
        for home, newsrc in ((tinhome, ".newsrc"), (slrnhome, ".jnewsrc")):
            home.mkdir()
            (home / newsrc).write_text(f"{group}: \n")
        # slrn wants a name for mail it might send, and is told to read the
        # whole group without asking how much.
        (slrnhome / ".slrnrc").write_text('set hostname "campus.edu"\nset username "bench"\n'
                                          'set realname "Bench"\nset query_read_group_cutoff 0\n')
        rows = {
            "winmorlo, OVER": lambda: winmorlo_index(winmorlo, port, group, work),
            "winmorlo, OVER through the relay": lambda: winmorlo_index(winmorlo, relayed, group, work),
            "winmorlo, XHDR (relay hides OVER)": lambda: winmorlo_index(winmorlo, hidden, group, work),
            "tin -r": lambda: tin_index(port, group, tinhome),
            "slrn --nntp": lambda: slrn_index(port, group, slrnhome),
        }
        figures = {name: [] for name in rows}
        for run in range(RUNS + 1):
            for name, one in rows.items():
                took, peak = one()
                # The first round warms the server and the caches.
                if run:
                    figures[name].append((took, peak))
    for r in relays:
        r.shutdown()
        r.server_close()
    print(f"thread list of {group} on INN2 (127.0.0.1:{port}), first screen on a pseudo-terminal, "
          f"{RUNS} rounds:")
    ours = [t for t, _ in figures["winmorlo, OVER"]]
    for name, runs in figures.items():
        times = [t for t, _ in runs]
        line = (f"  {name:36} median {statistics.median(times):.3f} s ({min(times):.3f} to {max(times):.3f}), "
                f"peak {statistics.median(p for _, p in runs):.0f} MB")
        if not name.startswith("winmorlo"):
            ratios = [o / t for o, t in zip(ours, times)]
            line += f"; winmorlo OVER / this: median {statistics.median(ratios):.2f}"
        print(line)


def reply_waits(binary, host, group, work, cafile, articles=5):
    """WinMorlo under strace, reading the group's thread list and its first
    articles from host. Answers, for each command the program wrote to the
    server in order, its name (on a plain connection; inside TLS only its
    place is known) and the longest wait for the server after the first
    bytes of its reply came, in ms: a reply held up by the client's own
    delayed acknowledgement shows a wait of about 40 ms there."""
    folder = news_workdir(work, host, group)
    (folder / "settings.CNF").write_text(f"tls.cafile = {cafile}\n")
    trace = folder / "strace.out"
    keys = "p\n1\n" + "next\n" * (articles - 1) + "quit\n"
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DEBUGWIN")}
    done = subprocess.run(["strace", "-f", "-tt", "-T", "-e", "trace=connect,sendto,recvfrom,read,write,poll",
                           "-o", str(trace), binary, "--tty", f"news:{group}"], cwd=folder, env=env,
                          input=keys.encode(), capture_output=True, timeout=120, check=True)
    if done.stdout.count(f" in newsgroup {group}".encode()) < articles:
        sys.exit(f"the session with {host} did not show {articles} articles: "
                 f"{done.stdout[-600:].decode('latin-1')}")
    port = host.rsplit(":", 1)[1]
    fd, replies, seen = None, [], False
    for line in trace.read_text().splitlines():
        if fd is None:
            if "connect(" in line and f"sin_port=htons({port})" in line:
                fd = re.search(r"connect\((\d+),", line).group(1)
            continue
        if re.search(rf"(sendto|write)\({fd}, ", line):
            word = re.search(r'"([A-Z]+)', line) if "sendto" in line else None
            replies.append([word.group(1) if word else f"#{len(replies) + 1}", 0.0])
            seen = False
        elif replies and seen and f"poll([{{fd={fd}," in line:
            replies[-1][1] = max(replies[-1][1], float(re.search(r"<([0-9.]+)>$", line).group(1)) * 1000)
        elif re.search(rf"(recvfrom|read)\({fd}, ", line) and "= -1" not in line:
            seen = True
    shutil.rmtree(folder)
    return replies


def run(program, *args):
    done = subprocess.run([program, *map(str, args)], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{os.path.basename(program)} failed: {done.stderr.strip()}")
    return [line.split() for line in done.stdout.splitlines()]


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--batch":
        rnews_batch(sys.argv[2], sys.stdout.buffer)
        return
    if len(sys.argv) == 5 and sys.argv[1] == "--pty":
        terminals(sys.argv[2], int(sys.argv[3]), sys.argv[4])
        return
    if len(sys.argv) == 7 and sys.argv[1] == "--waits":
        binary, plain, tls, group, cafile = os.path.abspath(sys.argv[2]), *sys.argv[3:]
        with tempfile.TemporaryDirectory(prefix="wmnewswaits") as work:
            for name, host in (("plain", f"127.0.0.1:{plain}"), ("TLS", f"nntps://127.0.0.1:{tls}")):
                replies = reply_waits(binary, host, group, Path(work), cafile)
                print(f"{name} ({host}): the longest wait for the server after a reply's first bytes, "
                      f"ms, per command in order:")
                print("  " + ", ".join(f"{what} {wait:.1f}" for what, wait in replies))
        return
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bench = os.path.abspath(sys.argv[1])
    threads_program = os.path.join(bench, "newsthreads")
    newsrc_program = os.path.join(bench, "newsrcbench")
    for p in (threads_program, newsrc_program):
        if not os.access(p, os.X_OK):
            sys.exit(f"no {p} (build first, or pass the build's bench folder)")
    rnd = random.Random(1993)
    numbers, subjects = make_group(rnd)
    keys = {}
    for s in subjects:
        keys.setdefault(subject_key(s), 0)
    for overview in (True, False):
        server = Server(numbers, subjects, overview)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            # The first pair warms the server and the caches; it is not counted.
            rows = run(threads_program, server.server_address[1], GROUP, RUNS + 1)[1:]
        finally:
            server.shutdown()
            server.server_close()
        for row in rows:
            if int(row[6]) != len(keys) or int(row[7]) != len(numbers):
                sys.exit(f"the thread list has {row[6]} threads of {row[7]} articles; "
                         f"expected {len(keys)} of {len(numbers)}")
        raw = [float(r[1]) for r in rows]
        lines = [float(r[3]) for r in rows]
        ours = [float(r[5]) for r in rows]
        ratios = [o / r for o, r in zip(ours, raw)]
        line_ratios = [li / r for li, r in zip(lines, raw)]
        reply = server.overview if overview else server.xhdr
        print(f"group of {len(numbers)} articles in {len(keys)} threads, "
              f"{'OVER' if overview else 'XHDR'} reply of {len(reply) / 1048576:.1f} MB, {RUNS} paired runs:")
        print(f"  raw read {statistics.median(raw) * 1000:.1f} ms, thread list {statistics.median(ours) * 1000:.1f} ms, "
              f"median ratio {statistics.median(ratios):.2f} (goal: at most 1.50)")
        print(f"  the same reply through the program's line reader alone, nothing done with a line: "
              f"{statistics.median(lines) * 1000:.1f} ms, median ratio {statistics.median(line_ratios):.2f}")

    with tempfile.TemporaryDirectory(prefix="wmnewsbench") as work:
        path = os.path.join(work, "newsrc.CNF")
        make_newsrc(path, rnd)
        rows = run(newsrc_program, path, os.path.join(work, "copy.CNF"), RUNS + 1)[1:]
        size = os.path.getsize(path)
        with open(path) as original, open(os.path.join(work, "copy.CNF")) as copy:
            if original.read() != copy.read():
                sys.exit("the saved newsrc differs from the one loaded")
    load = statistics.median(float(r[1]) for r in rows)
    save = statistics.median(float(r[3]) for r in rows)
    print(f"newsrc of {rows[0][4]} joined groups, {size // 1024} KB:")
    print(f"  load {load * 1000:.1f} ms, save {save * 1000:.1f} ms, together {(load + save) * 1000:.1f} ms "
          f"(goal: under 50 ms)")


if __name__ == "__main__":
    main()
