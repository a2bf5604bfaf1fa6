"""Wire behaviour of the demo campus, checked over raw sockets against a
campus process started on free ports."""

import os
import re
import select
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
from io import BytesIO
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CAMPUS = ROOT / "campus" / "campus.py"
DATA = ROOT / "campus" / "data"
GOPHER = DATA / "gopher"
SERVICES = ("gopher", "bellvar", "account", "phone", "ftp", "nntp", "smtp", "imap")
# Not a loopback name, so a host field that was not filled in from the
# --host-name option shows up.
HOST_NAME = "morlo.test"
TIMEOUT = 10


class Campus:
    """One campus process on free ports; stop() ends it however a test went."""

    def __init__(self, workdir, *extra):
        self.workdir = Path(workdir)
        self.log = self.workdir / "commands.log"
        self.stderr = open(self.workdir / "stderr.txt", "w+b")
        args = [sys.executable, str(CAMPUS), "--host-name", HOST_NAME, "--log", str(self.log)]
        for name in SERVICES:
            args += [f"--{name}-port", "0"]
        self.proc = subprocess.Popen(args + list(extra), stdout=subprocess.PIPE,
                                     stderr=self.stderr)
        self.ports = None
        self.errors = ""

    def wait_ready(self):
        """The ports of the PORTS line, once READY has been printed; None when
        the process ends or stays silent instead."""
        out = b""
        deadline = time.monotonic() + TIMEOUT
        fd = self.proc.stdout.fileno()
        while b"\nREADY\n" not in b"\n" + out and time.monotonic() < deadline:
            ready, _, _ = select.select([fd], [], [], max(0, deadline - time.monotonic()))
            if not ready:
                break
            chunk = os.read(fd, 4096)
            if not chunk:
                break
            out += chunk
        lines = out.decode().splitlines()
        if "READY" not in lines:
            return None
        ports_line = next(l for l in lines if l.startswith("PORTS "))
        self.ports = {k: int(v) for k, v in (f.split("=") for f in ports_line.split()[1:])}
        return self.ports

    def error_text(self):
        if not self.stderr.closed:
            self.stderr.seek(0)
            self.errors = self.stderr.read().decode(errors="replace")
        return self.errors

    def stop(self, sig=signal.SIGTERM):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
            try:
                self.proc.wait(TIMEOUT)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
        self.error_text()
        self.stderr.close()
        return self.proc.returncode


def start_campus(add_cleanup):
    """A running campus whose process and folder add_cleanup will remove."""
    workdir = tempfile.TemporaryDirectory(prefix="campus-test-")
    add_cleanup(workdir.cleanup)
    campus = Campus(workdir.name)
    add_cleanup(campus.stop)
    if campus.wait_ready() is None:
        raise RuntimeError("the campus did not start:\n" + campus.error_text())
    return campus


def exchange(port, data):
    with socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT) as sock:
        sock.sendall(data)
        reply = b""
        while chunk := sock.recv(65536):
            reply += chunk
        return reply


def unstuff(reply):
    """A text reply read the way the client reads it: lines up to the "."
    line, a leading dot removed. Fails the caller when the "." is missing."""
    lines = reply.decode("latin-1").split("\r\n")
    if "." not in lines:
        raise AssertionError(f"text reply not terminated by a '.' line: {reply[-40:]!r}")
    body = lines[:lines.index(".")]
    return [l[1:] if l.startswith(".") else l for l in body]


def file_lines(path):
    return path.read_text("latin-1").splitlines()


class LineClient:
    """A conversation with a line server: send one line, read reply lines."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
        self.file = self.sock.makefile("rb")

    def send(self, line):
        self.sock.sendall(line.encode("latin-1") + b"\r\n")

    def line(self):
        raw = self.file.readline()
        return None if not raw else raw.decode("latin-1").rstrip("\r\n")

    def ask(self, line):
        self.send(line)
        return self.line()

    def close(self):
        self.file.close()
        self.sock.close()


class CampusTestCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.campus = start_campus(cls.addClassCleanup)
        cls.ports = cls.campus.ports

    def gopher(self, request):
        return exchange(self.ports["gopher"], request + b"\r\n")

    def menu(self, selector):
        reply = self.gopher(selector.encode("latin-1"))
        self.assertFalse(reply.startswith(b"-"), f"menu {selector!r} refused: {reply[:80]!r}")
        return [line.split("\t") for line in unstuff(reply) if line]

    def client(self, service):
        client = LineClient(self.ports[service])
        self.addCleanup(client.close)
        return client


class GopherMenuTest(CampusTestCase):
    def test_main_menu_is_answered_for_empty_and_slash_selectors(self):
        replies = {sel: self.gopher(sel) for sel in (b"", b"/")}
        for sel, reply in replies.items():
            with self.subTest(selector=sel):
                self.assertTrue(reply.endswith(b"\r\n.\r\n"))
                for line in unstuff(reply):
                    self.assertGreaterEqual(len(line.split("\t")), 4, line)
        self.assertEqual(replies[b""], replies[b"/"])

    def test_main_menu_points_at_every_campus_server(self):
        items = self.menu("/")
        for line in items:
            self.assertEqual(line[2], HOST_NAME, line)
        wanted = [  # (what, how to find the item, port it must carry)
            ("phone book", lambda l: l[0][0] == "2", "phone"),
            ("search", lambda l: l[0][0] == "7", "gopher"),
            ("query", lambda l: len(l) > 4 and l[4].startswith("?"), "gopher"),
            ("help", lambda l: l[1] in ("1/doc/usersman.curses", "1/doc/userman.curses"), "gopher"),
            ("telnet", lambda l: l[0][0] == "8", None),
        ]
        for what, match, service in wanted:
            with self.subTest(item=what):
                found = [l for l in items if match(l)]
                self.assertTrue(found, f"no {what} item in the Main Menu")
                if service:
                    # A server this campus does not run keeps the port asked
                    # for, which is 0 in these tests.
                    self.assertEqual(found[0][3], str(self.ports.get(service, 0)))

    def test_help_paths_and_aliases(self):
        help_menus = [self.menu(sel) for sel in ("1/doc/usersman.curses", "1/doc/userman.curses")]
        self.assertEqual(help_menus[0], help_menus[1])
        self.assertTrue(any(l[0][0] == "0" for l in help_menus[0]))
        cases = [  # (destination, check on the answered menu)
            ("inbox", lambda m: len(m) == 1 and m[0][0][0] == "1" and m[0][1].startswith("mail:")),
            ("people", lambda m: len(m) == 1 and m[0][0][0] == "2"
             and m[0][3] == str(self.ports["phone"])),
            ("help", lambda m: len(m) == 1 and self.menu(m[0][1]) == help_menus[0]),
            ("library", lambda m: len([l for l in m if l[0][0] != "i"]) > 1),
        ]
        for destination, check in cases:
            with self.subTest(destination=destination):
                self.assertTrue(check(self.menu("a" + destination)))

    def test_every_link_on_the_home_server_answers(self):
        starts = ["/", "1/doc/usersman.curses"] + \
            ["a" + p.stem for p in sorted((GOPHER / "aliases").glob("*.menu"))]
        queue = [["1", sel, HOST_NAME, str(self.ports["gopher"])] for sel in starts]
        seen, faults = set(), []
        while queue:
            line = queue.pop()
            kind, selector, plus = line[0][:1], line[1], line[4] if len(line) > 4 else None
            if line[2:4] != [HOST_NAME, str(self.ports["gopher"])] or (kind, selector) in seen:
                continue
            # Rows the client opens itself (its mail, FTP, IMAP, its bookmark list) ask the home server nothing.
            if kind == "1" and selector.startswith(("mail:", "1mail:", "ftp:", "1ftp:", "imap://", "bookmarks:")):
                continue
            seen.add((kind, selector))
            sel = selector.encode("latin-1")
            if kind == "1":
                reply = self.gopher(sel)
                if reply.startswith(b"-") or not reply.endswith(b"\r\n.\r\n"):
                    faults.append(f"menu {selector}: {reply[:60]!r}")
                    continue
                queue += [l.split("\t") for l in unstuff(reply) if l]
            elif kind == "7":
                reply = self.gopher(sel + b"\tcollege")
                if not unstuff(reply):
                    faults.append(f"search {selector} finds nothing for 'college'")
            elif plus and plus.startswith("?"):
                if b"\r\n+QUERY" not in self.gopher(sel + b"\t!\tquery"):
                    faults.append(f"query {selector} has no +QUERY block")
            elif kind == "h" and selector.startswith("URL:"):
                continue  # a web address the client hands to a browser
            elif kind in "0459gIhMs":
                reply = self.gopher(sel + (b"\t+" if plus else b""))
                bad = not reply.startswith(b"+") if plus else reply[:1] in (b"", b"-")
                if bad:
                    faults.append(f"document {selector}: {reply[:60]!r}")
        self.assertEqual(faults, [])
        self.assertIn(("0", "/files/dotfiles.txt"), seen)


class GopherDocumentTest(CampusTestCase):
    def test_text_document_has_leading_dots_doubled_and_ends_with_dot(self):
        path = GOPHER / "files" / "dotfiles.txt"
        source = file_lines(path)
        self.assertIn(".", source, "the fixture must hold a line that is a lone dot")
        stuffed = ["." + l if l.startswith(".") else l for l in source]
        for suffix, header in ((b"", []), (b"\t+", ["+-1"])):
            with self.subTest(request=suffix):
                reply = self.gopher(b"/files/dotfiles.txt" + suffix)
                self.assertEqual(reply.decode("latin-1").split("\r\n"),
                                 header + stuffed + [".", ""])
                body = reply[len("+-1\r\n"):] if header else reply
                self.assertEqual(unstuff(body), source)

    def test_rtf_document_is_sent_as_text(self):
        reply = self.gopher(b"/files/writing-guide.rtf")
        lines = unstuff(reply)
        self.assertTrue(lines[0].startswith("{\\rtf") and len(lines[0]) > 5)
        self.assertEqual(lines, file_lines(GOPHER / "files" / "writing-guide.rtf"))

    def test_binary_documents_are_byte_exact(self):
        for name in ("timetable.bin", "campus-map.gif"):
            data = (GOPHER / "files" / name).read_bytes()
            for suffix, header in ((b"", b""), (b"\t+", b"+%d\r\n" % len(data))):
                with self.subTest(file=name, request=suffix):
                    self.assertEqual(self.gopher(b"/files/" + name.encode() + suffix), header + data)
        self.assertIn(b"\r\n.\r\n", (GOPHER / "files" / "timetable.bin").read_bytes(),
                      "the binary fixture must hold bytes a text transfer would change")

    def test_campus_map_is_a_valid_gif(self):
        width, height, pixels = decode_gif(self.gopher(b"/files/campus-map.gif"))
        self.assertEqual(len(pixels), width * height)
        self.assertGreater(len(set(pixels)), 1)

    def test_folder_archive_is_streamed_to_the_end_of_the_connection(self):
        folder = GOPHER / "files" / "forms"
        expected = sorted(f"forms/{p.relative_to(folder)}" for p in folder.rglob("*") if p.is_file())
        for suffix, header in ((b"", b""), (b"\t+", b"+-2\r\n")):
            with self.subTest(request=suffix):
                reply = self.gopher(b"/files/forms.tar" + suffix)
                self.assertTrue(reply.startswith(header))
                with tarfile.open(fileobj=BytesIO(reply[len(header):])) as tar:
                    self.assertEqual(sorted(tar.getnames()), expected)
                    member = tar.extractfile(expected[0]).read()
                self.assertEqual(member, (folder.parent / expected[0]).read_bytes())

    def test_refusals(self):
        cases = [  # request; Gopher+ requests are refused in the Gopher+ way
            b"/no/such/thing",
            b"/no/such/thing\t+",
            b"/../../campus.py",
            b"/files/../../../campus.py\t+",
            b"anowhere-at-all",
            b"/files/forms/",
            b"/library/room-booking.ask\t+",
        ]
        for request in cases:
            with self.subTest(request=request):
                reply = self.gopher(request)
                if b"\t+" in request:
                    head, message, *_ = reply.split(b"\r\n")
                    self.assertEqual(head, b"--1")
                    self.assertTrue(message)
                    self.assertTrue(reply.endswith(b"\r\n.\r\n"))
                else:
                    self.assertTrue(reply.startswith(b"-") and len(reply.strip()) > 1, reply)


class SearchTest(CampusTestCase):
    def results(self, selector, words):
        return self.menu(f"{selector}\t{words}")

    def test_results_hold_all_words_and_the_document_that_has_them(self):
        cases = [  # (words, a document that holds them)
            ("tortoise", "/news/newsletter.txt"),
            ("HOURS issue desk", "/library/hours.txt"),
            ("ducks pond", "/about/welcome.txt"),
            ("Bellvar", "/help/bellvar.txt"),
        ]
        for words, holder in cases:
            with self.subTest(words=words):
                results = self.results("/search", words)
                self.assertIn(holder, [l[1] for l in results])
                for line in results:
                    text = line[0][1:] + "\n" + "\n".join(
                        unstuff(self.gopher(line[1].encode())) if line[0][0] == "0" else [])
                    for word in words.lower().split():
                        self.assertIn(word, text.lower(), f"{line[1]} lacks {word!r}")

    def test_no_match_gives_an_empty_menu(self):
        self.assertEqual(self.gopher(b"/search\txyzzy plugh"), b".\r\n")

    def test_folder_search_stays_in_its_folder(self):
        everywhere = [l[1] for l in self.results("/search", "library")]
        library = [l[1] for l in self.results("/library/search", "library")]
        self.assertTrue(library)
        self.assertTrue(all(sel.startswith("/library/") for sel in library), library)
        self.assertTrue(set(library) < set(everywhere))


class QueryTest(CampusTestCase):
    SELECTOR = b"/library/room-booking.ask"

    def questions(self):
        """The questions of the +QUERY block, read as the client reads them."""
        lines = self.gopher(self.SELECTOR + b"\t!\tquery").decode().split("\r\n")
        inside, found = False, []
        self.assertFalse(lines[0] == "" or lines[0].startswith("-"))
        for line in lines:
            if line == ".":
                break
            if not inside:
                inside = line.startswith("+QUERY")
            elif line.startswith("+"):
                inside = False
            elif line.split(":")[0].startswith(" Ask"):
                text, _, default = line.partition(":")[2].partition("\t")
                found.append((text, default if "\t" in line else None))
        return found

    def answer(self, answers, block="+-1"):
        body = "".join(a + "\r\n" for a in answers)
        if block == "+-1":
            data = "+-1\r\n" + body + ".\r\n"
        else:
            data = f"+{len(body)}\r\n" + body
        reply = exchange(self.ports["gopher"], self.SELECTOR + b"\t+\t1\r\n" + data.encode())
        self.assertTrue(reply.startswith(b"+-1\r\n"), reply[:60])
        return "\n".join(unstuff(reply[5:]))

    def test_question_block_matches_the_form_file(self):
        asked = [line.partition(":")[2].strip(" ").partition("\t")
                 for line in file_lines(GOPHER / "library" / "room-booking.ask")
                 if line.startswith("Ask:")]
        expected = [(" " + text, default if tab else None) for text, tab, default in asked]
        questions = self.questions()
        self.assertEqual(questions, expected)
        self.assertEqual(len(questions), 3)
        self.assertEqual(len([q for q in questions if q[1]]), 1)

    def test_answers_are_reflected_in_the_reply(self):
        answers = ["Grace Hopper", "Room C", "5"]
        for block in ("+-1", "+count"):
            with self.subTest(block=block):
                text = self.answer(answers, block)
                for given in answers:
                    self.assertIn(given, text)

    def test_empty_answer_takes_the_default(self):
        defaults = [d or "" for _, d in self.questions()]
        with_defaults = ["Ada", "B"] + defaults[2:]
        self.assertEqual(self.answer(["Ada", "B", ""]), self.answer(with_defaults))


class PhoneTest(CampusTestCase):
    CASES = [  # (query line, reply code, names of the matches)
        ("query name=ada return all", "102", ["Ada Lovelace"]),
        ("query name=WALPOLE return all", "102", ["Margaret Walpole", "Edmund Walpole"]),
        ("query name=walpole address=library return all", "102", ["Margaret Walpole"]),
        ("query name=Ada Lovelace return all", "102", ["Ada Lovelace"]),
        ("query phone=555-0142 return all", "102", ["Ada Lovelace"]),
        ("query email=HELPDESK@localhost return all", "102", ["Helen Marsh"]),
        ("query name=nobody-here return all", "501", []),
        ("query name=Ada Babbage return all", "501", []),
        ("query return all", "507", []),
        ("frobnicate", "598", []),
    ]

    def test_queries_on_one_connection(self):
        client = self.client("phone")
        for query, code, names in self.CASES:
            with self.subTest(query=query):
                first = client.ask(query)
                self.assertEqual(first.split(":")[0], code, first)
                if code != "102":
                    continue
                matches = {}
                while (line := client.line()).startswith("-"):
                    self.assertRegex(line, r"^-\d+:\d+:")
                    _, index, text = line.split(":", 2)
                    matches.setdefault(int(index), []).append(text)
                self.assertRegex(line, r"^200:")
                self.assertEqual(list(matches), list(range(1, len(names) + 1)))
                found = [next(f.split(":", 1)[1].strip() for f in fields
                              if f.split(":")[0].strip() == "name")
                         for fields in matches.values()]
                self.assertEqual(sorted(found), sorted(names))
                self.assertEqual(re.search(r"\d+", first[4:]).group(), str(len(names)), first)


class AccountTest(CampusTestCase):
    def profile(self, client):
        first = client.ask("PROF ME")
        if not first.startswith("270"):
            return first, {}
        values = {}
        while (line := client.line()) is not None and not line.startswith("."):
            key = line.split(" ")[0]
            values[key] = line.split('"')[1] if '"' in line else ""
        return first, values

    def test_login_conversation(self):
        client = self.client("account")
        self.assertTrue(client.line().startswith("000"))
        self.assertFalse(self.profile(client)[0].startswith("2"), "profile before login")
        self.assertFalse(client.ask("LOGIN 16777343 0").startswith("2"), "online before login")
        attempts = [  # (login name, password, reply must begin with)
            ("demo", "wrong", "510"),
            ("guest", "morlo", "510"),
            ("nosuchuser", "morlo", "511"),
            ("alumni", "classof89", "599"),
            ("demo morlo", "", "5"),
            ("DEMO", "morlo", "2"),
        ]
        for login, password, code in attempts:
            with self.subTest(login=login, password=password):
                sep = "\t" if password else ""
                self.assertTrue(client.ask(f"HIMYNAMEIS {login}{sep}{password}").startswith(code))
        first, values = self.profile(client)
        self.assertTrue(first.startswith("270"), first)
        self.assertEqual({k: values.get(k) for k in ("ACCTNAME", "LASTNAME", "EMAIL")},
                         {"ACCTNAME": "demo", "LASTNAME": "Demo User", "EMAIL": "demo@localhost"})
        self.assertTrue(values.get("HANDLE"))
        online = client.ask("LOGIN 16777343 0")  # 127.0.0.1, first byte lowest
        self.assertTrue(online.startswith("2") and "127.0.0.1" in online, online)
        self.assertTrue(client.ask("QUIT").startswith("221"))
        self.assertIsNone(client.line())

    def test_second_user_logs_in_with_own_password(self):
        client = self.client("account")
        client.line()
        self.assertTrue(client.ask("HIMYNAMEIS guest\tguest123").startswith("2"))
        self.assertEqual(self.profile(client)[1].get("ACCTNAME"), "guest")


class FTPTest(CampusTestCase):
    """The anonymous FTP archive in active mode (the test listens, the server
    connects) and in passive mode (the server listens, the test connects)."""

    def login(self):
        client = self.client("ftp")
        self.assertTrue(client.line().startswith("220"))
        self.assertTrue(client.ask("USER anonymous").startswith("331"))
        self.assertTrue(client.ask("PASS -tester@morlo.test").startswith("230"))
        return client

    def transfer(self, client, command):
        """The first reply, the data, and the end reply of one transfer."""
        listener = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(listener.close)
        listener.settimeout(TIMEOUT)
        port = listener.getsockname()[1]
        self.assertTrue(client.ask(f"PORT 127,0,0,1,{port >> 8},{port & 255}").startswith("200"))
        first = client.ask(command)
        if not first.startswith("150"):
            return first, None, None
        data, _ = listener.accept()
        with data:
            received = b""
            while chunk := data.recv(65536):
                received += chunk
        return first, received, client.line()

    def test_listing_marks_directories_links_and_executables(self):
        client = self.login()
        cases = [
            ("NLST -LF /", b"README\r\nbin/\r\npub/\r\n"),
            ("NLST -LF /bin/", b"hello.sh*\r\n"),
            ("NLST /pub", b"images\r\nlatest-notes.txt\r\nnotes.txt\r\nposter.ps\r\nsoftware\r\nstyle-guide.rtf\r\n"),
            ("NLST -LF pub/", b"images/\r\nlatest-notes.txt@\r\nnotes.txt\r\nposter.ps\r\nsoftware/\r\n"
                              b"style-guide.rtf\r\n"),
        ]
        for command, listing in cases:
            with self.subTest(command=command):
                first, data, end = self.transfer(client, command)
                self.assertEqual(data, listing, first)
                self.assertTrue(end.startswith("226"), end)
        self.assertTrue(client.ask("QUIT").startswith("221"))

    def test_files_in_both_types(self):
        client = self.login()
        notes = (DATA / "ftp" / "pub" / "notes.txt").read_bytes()
        first, data, end = self.transfer(client, "RETR /pub/latest-notes.txt")
        self.assertEqual(data, notes.replace(b"\n", b"\r\n"), "the ASCII type sends CR LF")
        self.assertTrue(client.ask("TYPE I").startswith("200"))
        for path in ("pub/software/tools.zip", "pub/images/campus.gif", "pub/notes.txt"):
            with self.subTest(path=path):
                first, data, end = self.transfer(client, "RETR /" + path)
                self.assertEqual(data, (DATA / "ftp" / path).read_bytes())
                self.assertTrue(end.startswith("226"), end)

    def passive_transfer(self, client, verb, command):
        """The data and the end reply of one transfer over EPSV or PASV."""
        reply = client.ask(verb)
        if verb == "EPSV":
            match = re.search(r"\(\|\|\|(\d+)\|\)", reply)
            self.assertTrue(reply.startswith("229") and match, reply)
            port = int(match.group(1))
        else:
            match = re.search(r"\((\d+),(\d+),(\d+),(\d+),(\d+),(\d+)\)", reply)
            self.assertTrue(reply.startswith("227") and match, reply)
            self.assertEqual(".".join(match.groups()[:4]), "127.0.0.1")
            port = int(match.group(5)) * 256 + int(match.group(6))
        data = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
        first = client.ask(command)
        self.assertTrue(first.startswith("150"), first)
        with data:
            received = b""
            while chunk := data.recv(65536):
                received += chunk
        return received, client.line()

    def test_passive_transfers(self):
        client = self.login()
        self.assertTrue(client.ask("TYPE I").startswith("200"))
        for verb in ("EPSV", "PASV"):
            with self.subTest(verb=verb):
                data, end = self.passive_transfer(client, verb, "NLST -LF /")
                self.assertEqual(data, b"README\r\nbin/\r\npub/\r\n")
                self.assertTrue(end.startswith("226"), end)
                path = "pub/software/tools.zip"
                data, end = self.passive_transfer(client, verb, "RETR /" + path)
                self.assertEqual(data, (DATA / "ftp" / path).read_bytes())
                self.assertTrue(end.startswith("226"), end)

    def test_refusals(self):
        client = self.client("ftp")
        client.line()
        self.assertTrue(client.ask("NLST /").startswith("530"), "nothing before the log-in")
        self.assertTrue(client.ask("USER demo").startswith("530"))
        client = self.login()
        for command in ("RETR /pub/missing.txt", "RETR /pub/", "RETR /../../etc/passwd", "NLST /.hidden",
                        "RETR /pub/images/../../../campus.py"):
            with self.subTest(command=command):
                self.assertTrue(self.transfer(client, command)[0].startswith("550"))
        self.assertTrue(client.ask("PORT 10,0,0,1,4,0").startswith("500"), "no data to another host")
        self.assertTrue(client.ask("PORT 1,2,3").startswith("501"))
        self.assertTrue(client.ask("TYPE E").startswith("504"))
class SmtpTest(unittest.TestCase):
    """The mail server, delivering into a mail folder of the test's own."""

    @classmethod
    def setUpClass(cls):
        workdir = tempfile.TemporaryDirectory(prefix="campus-test-")
        cls.addClassCleanup(workdir.cleanup)
        cls.maildir = Path(workdir.name) / "mail"
        campus = Campus(workdir.name, "--mail-dir", str(cls.maildir))
        cls.addClassCleanup(campus.stop)
        if campus.wait_ready() is None:
            raise RuntimeError("the campus did not start:\n" + campus.error_text())
        cls.port = campus.ports["smtp"]

    def client(self):
        client = LineClient(self.port)
        self.addCleanup(client.close)
        return client

    def test_the_demo_user_starts_with_messages(self):
        box = (self.maildir / "demo").read_text("latin-1")
        self.assertEqual(box, (DATA / "mail" / "demo.mbox").read_text("latin-1"))
        self.assertGreaterEqual(sum(l.startswith("From ") for l in box.splitlines()), 3)

    def test_dialogue_refusals(self):
        c = self.client()
        self.assertTrue(c.line().startswith(f"220 {HOST_NAME} "))
        self.assertTrue(c.ask("MAIL FROM: demo@x").startswith("503 "))
        self.assertEqual(c.ask("HELO pc"), f"250 {HOST_NAME}")
        self.assertEqual(c.ask("VRFY Guest@anywhere"), f"250 Gwen Guest <guest@{HOST_NAME}>")
        self.assertTrue(c.ask("VRFY nobody").startswith("550 "))
        self.assertTrue(c.ask("RCPT TO: guest").startswith("503 "))
        self.assertTrue(c.ask("MAIL FROM: <demo@x>").startswith("250 "))
        self.assertTrue(c.ask("DATA").startswith("554 "))
        self.assertTrue(c.ask("RCPT TO: ../demo").startswith("550 "))
        self.assertTrue(c.ask("RCPT TO: nobody@x").startswith("550 "))
        self.assertTrue(c.ask("BDAT 10").startswith("502 "))
        self.assertTrue(c.ask("QUIT").startswith("221 "))
        self.assertIsNone(c.line())

    def test_a_message_lands_in_each_mailbox(self):
        before = {u: (self.maildir / u).read_bytes() if (self.maildir / u).exists() else b""
                  for u in ("guest", "helpdesk")}
        c = self.client()
        c.line()
        for line, code in (("HELO pc", "250"), ("MAIL FROM: demo@x", "250"), ("RCPT TO: guest@x", "250"),
                           ("RCPT TO: <HelpDesk@x>", "250"), ("DATA", "354")):
            self.assertTrue(c.ask(line).startswith(code), line)
        for line in ("From demo@x Wed Mar 03 14:07:09 1993", "Subject: test", "", "From the start",
                     "..dot", "."):
            c.send(line)
        self.assertTrue(c.line().startswith("250 "))
        c.send("QUIT")
        c.line()
        text = (b"From demo@x Wed Mar 03 14:07:09 1993\nSubject: test\n\n>From the start\n.dot\n\n")
        for user in ("guest", "helpdesk"):
            self.assertEqual((self.maildir / user).read_bytes(), before[user] + text, user)


class BellvarTest(CampusTestCase):
    def session(self, login):
        client = self.client("bellvar")
        self.assertTrue(client.line().startswith("200 "))
        self.assertTrue(client.ask(f"LOGI {login}").startswith("200"))
        return client

    def block(self, client, line):
        """The reply's first line and the text lines after it up to "."."""
        first = client.ask(line)
        lines = []
        while (next_line := client.line()) is not None and next_line != ".":
            lines.append(next_line)
        return first, lines

    def test_login_is_needed_and_checked(self):
        client = self.client("bellvar")
        client.line()
        self.assertTrue(client.ask("LIST PUBLIC").startswith("530"))
        self.assertTrue(client.ask("LOGI nosuchuser").startswith("530"))
        self.assertTrue(client.ask("LOGI alumni").startswith("530"), "expired accounts are refused")
        self.assertTrue(client.ask("LOGI DEMO").startswith("200"))

    def test_topic_lists_and_selection(self):
        client = self.session("demo")
        first, topics = self.block(client, "LIST PUBLIC")
        self.assertTrue(first.startswith("200"))
        self.assertIn('40000 "Alumni Notes" "News from former students" 1 1', topics)
        self.assertFalse(any("Staff Room" in t for t in topics), "a private topic the user may not read")
        self.assertEqual(self.block(client, "LIST PRIVATE")[1], [])
        self.assertTrue(client.ask("TOPC 40000").startswith("200"))
        self.assertTrue(client.ask("TOPC 3").startswith("4"), "a topic the user may not read")
        self.assertRegex(client.ask('TOPC "Computing Help"'), r'^205 2 "Computing Help" ".*" 1 \d+ MOD$')
        self.assertTrue(client.ask('TOPC "Nowhere"').startswith("404"))

    def test_notes_read_marks_and_posting(self):
        client = self.session("guest")
        self.assertTrue(client.ask("TOPC 2").startswith("200"))
        self.assertEqual(self.block(client, "RCGT"), ("200 Read marks follow", []))
        self.assertTrue(client.ask("POST").startswith("200"))
        for line in ("Handle: Wanderer", "Subject: Printer paper", "", "Out of paper.", "..dot line", "", "."):
            client.send(line)
        posted = client.line()
        self.assertRegex(posted, r"^200 Note 2 ")
        first, heads = self.block(client, "HEAD 1-9 SUBJECT,AUTHOR")
        self.assertEqual(first[:4], "240 ")
        self.assertEqual(heads[-1], '2 "Printer paper" "Wanderer"')
        first, text = self.block(client, "READ 2")
        self.assertEqual(text[-3:], ["Out of paper.", "..dot line", ""])
        self.assertTrue(client.ask("RCPT 3").startswith("200"))
        for line in ("joined: y", "read: 1-2", "."):
            client.send(line)
        self.assertTrue(client.line().startswith("200"))
        self.assertEqual(self.block(client, "RCGT")[1], ["joined: y", "read: 1-2"])

    def test_only_an_administrator_changes_a_topic(self):
        guest = self.session("guest")
        self.assertTrue(guest.ask("TOPC 40000").startswith("200"))
        self.assertTrue(guest.ask("OKAY CHANGE_TOPIC").startswith("403"))
        self.assertTrue(guest.ask('SETT NAME "Mine"').startswith("403"))
        self.assertTrue(guest.ask("POST").startswith("403"))
        demo = self.session("demo")
        self.assertTrue(demo.ask("TOPC 1").startswith("200"))
        self.assertTrue(demo.ask("OKAY CHANGE_TOPIC").startswith("200"))
        self.assertTrue(demo.ask("SETA GUEST -POST").startswith("200"))
        first, acls = self.block(demo, "LIST ACLS")
        self.assertTrue(first.startswith("200"))
        # Groups end in "."; the listing ends with a second one.
        self.assertEqual(acls[0], "DEFAULT:")
        groups = [acls]
        while (line := demo.line()) not in (".", None):
            group = [line]
            while (more := demo.line()) not in (".", None):
                group.append(more)
            groups.append(group)
        self.assertIn(["USER: GUEST", "POST OFF"], groups)
        self.assertTrue(demo.ask('MAKE "Chess Club"').startswith("201 "))
        self.assertTrue(demo.ask('MAKE "Chess Club"').startswith("5"))


class CommandLogTest(CampusTestCase):
    def test_log_holds_the_lines_clients_sent(self):
        sent = {"phone": "query name=lovelace phone=0142 return all",
                "gopher": "/files/timetable.bin\t+",
                "account": "HIMYNAMEIS demo\tmorlo"}
        for service, line in sent.items():
            client = LineClient(self.ports[service])
            client.send(line)
            client.sock.shutdown(socket.SHUT_WR)
            while client.file.read(65536):
                pass
            client.close()
        log = self.campus.log.read_text("latin-1").splitlines()
        for service, line in sent.items():
            with self.subTest(service=service):
                pattern = re.compile(rf"{service}#\d+ {re.escape(line)}")
                self.assertTrue(any(pattern.fullmatch(l) for l in log), log[-5:])


class LifecycleTest(unittest.TestCase):
    def test_signal_stops_every_server_and_exits_zero(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name):
                campus = start_campus(self.addCleanup)
                idle = LineClient(campus.ports["account"])  # a client that never says goodbye
                self.addCleanup(idle.close)
                self.assertTrue(idle.line().startswith("000"))
                self.assertEqual(campus.stop(sig), 0, campus.error_text())
                for service, port in campus.ports.items():
                    with self.assertRaises(ConnectionRefusedError, msg=service):
                        socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT).close()

    def test_busy_port_is_reported_and_nothing_is_served(self):
        with socket.socket() as holder, tempfile.TemporaryDirectory() as workdir:
            holder.bind(("127.0.0.1", 0))
            holder.listen()
            busy = holder.getsockname()[1]
            campus = Campus(workdir, "--phone-port", str(busy))
            try:
                self.assertIsNone(campus.wait_ready())
                self.assertEqual(campus.proc.wait(TIMEOUT), 1)
                self.assertIn(str(busy), campus.error_text())
            finally:
                campus.stop()


def decode_gif(data):
    """Width, height and colour indices of a one-image GIF; fails on a
    malformed file."""
    assert data[:6] in (b"GIF87a", b"GIF89a"), data[:6]
    width, height, flags = struct.unpack("<HHB", data[6:11])
    pos = 13 + (3 * (2 << (flags & 7)) if flags & 0x80 else 0)
    while data[pos] == 0x21:  # extension blocks
        pos += 2
        while data[pos]:
            pos += 1 + data[pos]
        pos += 1
    assert data[pos] == 0x2C, "no image descriptor"
    assert not data[pos + 9] & 0x80, "local colour tables are not expected here"
    min_size, pos = data[pos + 10], pos + 11
    stream = bytearray()
    while data[pos]:
        stream += data[pos + 1:pos + 1 + data[pos]]
        pos += 1 + data[pos]
    assert data[pos + 1:] == b";", "missing trailer"
    clear, bits, bitpos, pixels, prev = 1 << min_size, min_size + 1, 0, [], None
    table = [[i] for i in range(clear)] + [None, None]
    while True:
        code = sum(((stream[(bitpos + i) // 8] >> ((bitpos + i) % 8)) & 1) << i for i in range(bits))
        bitpos += bits
        if code == clear:
            table, bits, prev = [[i] for i in range(clear)] + [None, None], min_size + 1, None
            continue
        if code == clear + 1:
            break
        if prev is None:
            entry = table[code]
        else:
            entry = table[code] if code < len(table) else prev + [prev[0]]
            table.append(prev + [entry[0]])
        pixels += entry
        prev = entry
        if len(table) == 1 << bits and bits < 12:
            bits += 1
    return width, height, pixels


class NewsServerTest(unittest.TestCase):
    """The news server, with its posts kept in a folder of the test's own."""

    @classmethod
    def setUpClass(cls):
        workdir = tempfile.TemporaryDirectory(prefix="campus-news-test-")
        cls.addClassCleanup(workdir.cleanup)
        cls.posts = Path(workdir.name) / "posts"
        cls.campus = Campus(workdir.name, "--news-posts", str(cls.posts))
        cls.addClassCleanup(cls.campus.stop)
        if cls.campus.wait_ready() is None:
            raise RuntimeError("the campus did not start:\n" + cls.campus.error_text())

    def client(self):
        client = LineClient(self.campus.ports["nntp"])
        self.addCleanup(client.close)
        self.assertTrue(client.line().startswith("200 "))
        return client

    def lines(self, client):
        lines = []
        while (line := client.line()) != ".":
            self.assertIsNotNone(line)
            lines.append(line)
        return lines

    def test_groups_subjects_and_expired_numbers(self):
        c = self.client()
        self.assertEqual(c.ask("GROUP comp.ai"), "211 5 1 7 comp.ai")
        self.assertEqual(c.ask("GROUP no.such"), "411 no such news group")
        self.assertEqual(c.ask("GROUP comp.ai"), "211 5 1 7 comp.ai")
        self.assertEqual(c.ask("XHDR Subject 1-7"), "221 Subject fields follow")
        numbers = [l.split()[0] for l in self.lines(c)]
        self.assertEqual(numbers, ["1", "2", "3", "6", "7"], "4 and 5 have expired")
        self.assertEqual(c.ask("ARTICLE 4"), "423 no such article number in this group")
        self.assertTrue(c.ask("ARTICLE 3").startswith("220 3 <comp.ai.3@morlo.test>"))
        self.assertIn("..signature lines start with a dot, like this one.", self.lines(c))
        self.assertTrue(c.ask("LIST").startswith("215"))
        names = [l.split()[0] for l in self.lines(c)]
        self.assertEqual(names, ["comp.ai", "comp.lang.c", "comp.lang.misc", "local.announce", "local.talk"])
        self.assertEqual(c.ask("NEWGROUPS 930305 14070"), "501 bad date")
        self.assertTrue(c.ask("NEWGROUPS 700101 000000").startswith("231"))
        self.assertEqual(len(self.lines(c)), 5)
        self.assertTrue(c.ask("NEWGROUPS 991231 000000").startswith("231"))
        self.assertEqual([l.split()[0] for l in self.lines(c)], ["local.announce"], "created at start")

    def test_a_post_is_kept_in_the_posts_folder_only(self):
        c = self.client()
        self.assertTrue(c.ask("POST").startswith("340"))
        for line in ("From: Tess Tester <tess@morlo.test>", "Newsgroups: local.talk", "Subject: Kept",
                     "Message-ID: <kept@morlo.test>", "", "..dotted", "."):
            c.send(line)
        self.assertEqual(c.line(), "240 article posted ok")
        self.assertTrue(c.ask("POST").startswith("340"))
        for line in ("From: Nobody <>", "Newsgroups: local.talk", "Subject: Refused", "", "x", "."):
            c.send(line)
        self.assertTrue(c.line().startswith("441"))
        stored = self.posts / "local.talk" / "5"
        self.assertEqual(stored.read_text("latin-1").splitlines()[-1], ".dotted")
        self.assertFalse((DATA / "news" / "local.talk" / "5").exists())
        self.assertEqual(c.ask("GROUP local.talk"), "211 5 1 5 local.talk")
        self.assertTrue(c.ask("HEAD 5").startswith("221 5 <kept@morlo.test>"))
        self.assertIn("Subject: Kept", self.lines(c))


class TLSTest(unittest.TestCase):
    """With a TLS folder the campus makes its CA there once, serves Gopher,
    news and mail over TLS, offers STARTTLS on its plain news port, and its
    TLS home menu leads back to itself over TLS."""

    @classmethod
    def setUpClass(cls):
        workdir = tempfile.TemporaryDirectory(prefix="campus-tls-test-")
        cls.addClassCleanup(workdir.cleanup)
        cls.tls_dir = Path(workdir.name) / "tls"
        tls_ports = [a for name in ("gophers", "nntps", "smtps") for a in (f"--{name}-port", "0")]
        cls.campus = Campus(workdir.name, "--tls-dir", str(cls.tls_dir), *tls_ports)
        cls.addClassCleanup(cls.campus.stop)
        if cls.campus.wait_ready() is None:
            raise RuntimeError("the campus did not start:\n" + cls.campus.error_text())
        cls.ports = cls.campus.ports
        cls.context = ssl.create_default_context(cafile=str(cls.tls_dir / "ca.pem"))

    def secure(self, sock):
        return self.context.wrap_socket(sock, server_hostname="127.0.0.1")

    def test_the_ca_is_made_once_and_kept(self):
        pem = (self.tls_dir / "ca.pem").read_bytes()
        self.assertIn(b"BEGIN CERTIFICATE", pem)
        again = Campus(self.tls_dir.parent, "--tls-dir", str(self.tls_dir),
                       *[a for n in ("gophers", "nntps", "smtps") for a in (f"--{n}-port", "0")])
        self.addCleanup(again.stop)
        self.assertIsNotNone(again.wait_ready(), again.error_text())
        self.assertEqual((self.tls_dir / "ca.pem").read_bytes(), pem)

    def test_gophers_menu_is_verified_and_points_back_over_tls(self):
        with self.secure(socket.create_connection(("127.0.0.1", self.ports["gophers"]), timeout=TIMEOUT)) as s:
            s.sendall(b"/\r\n")
            reply = b""
            while chunk := s.recv(65536):
                reply += chunk
        rows = [line.split("\t") for line in unstuff(reply) if line and not line.startswith("i")]
        home = [r for r in rows if len(r) > 3 and r[2] == HOST_NAME and r[3] == str(self.ports["gophers"])]
        self.assertTrue(home, rows[:3])
        self.assertFalse([r for r in rows if len(r) > 3 and r[3] == str(self.ports["gopher"])])

    def test_news_offers_starttls_and_then_speaks_tls(self):
        client = LineClient(self.ports["nntp"])
        self.addCleanup(client.close)
        self.assertTrue(client.line().startswith("200"))
        caps = [client.ask("CAPABILITIES")]
        while caps[-1] != ".":
            caps.append(client.line())
        self.assertIn("STARTTLS", caps)
        self.assertTrue(client.ask("STARTTLS").startswith("382"))
        with self.secure(client.sock) as s:
            s.sendall(b"QUIT\r\n")
            self.assertTrue(s.recv(100).startswith(b"205"))

    def test_news_and_mail_speak_tls_from_the_first_byte(self):
        for service, greeting in (("nntps", b"200"), ("smtps", b"220")):
            with self.secure(socket.create_connection(("127.0.0.1", self.ports[service]),
                                                      timeout=TIMEOUT)) as s:
                self.assertTrue(s.recv(100).startswith(greeting), service)


if __name__ == "__main__":
    unittest.main()
