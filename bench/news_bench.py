#!/usr/bin/env python3
"""Times WinMorlo's news reading: the thread list of a group of 100,000
articles from a small NNTP server on loopback (newsthreads) against reading
the same reply raw from the socket, in paired runs, once from a server with
an overview (OVER) and once from one without (XHDR Subject), and the load and
save of a newsrc of 5,000 groups (newsrcbench). Run by hand; see README.md.

usage: news_bench.py BENCH-DIR      (the build's bench folder, with both programs)
"""

import os
import random
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading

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


def run(program, *args):
    done = subprocess.run([program, *map(str, args)], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{os.path.basename(program)} failed: {done.stderr.strip()}")
    return [line.split() for line in done.stdout.splitlines()]


def main():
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
