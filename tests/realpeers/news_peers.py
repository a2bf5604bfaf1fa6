#!/usr/bin/env python3
"""WinMorlo's terminal front end against a running INN2: groups of this run's
own are made with ctlinnd, articles are fed with rnews, the Main Menu and the
login come from the demo campus. Called by news_peers.sh, which owns the server.

usage: news_peers.py WINMORLO PORT PREFIX INN-BIN-DIR
"""

import email.utils
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
import democampus  # noqa: E402

WINMORLO, PORT, PREFIX, BIN = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
del sys.argv[1:5]
READER, PASSWORD = os.environ["WM_NEWS_READER"], os.environ["WM_NEWS_PASSWORD"]
# The CA of INN2's certificate, which every working directory trusts, and
# the port of its nnrpd that speaks TLS from the first byte.
PEER_CA = os.environ["PEER_CA"]
NNTPS_PORT = int(os.environ["NNTPS_PORT"])


def ctlinnd(*args):
    subprocess.run([f"{BIN}/ctlinnd", "-t", "10", *args], check=True, capture_output=True)


def feed(articles):
    """Feeds (group, number, subject, references, body) articles through rnews."""
    batch = b""
    for group, number, subject, references, body in articles:
        head = [f"Path: news.localdomain!peer", "From: Ada Byron <ada@localdomain>",
                f"Newsgroups: {PREFIX}.{group}", f"Subject: {subject}",
                f"Date: {email.utils.formatdate()}", f"Message-ID: <{PREFIX}.{group}.{number}@localdomain>"]
        if references:
            head.append(f"References: {references}")
        text = ("\n".join(head) + "\n\n" + body + "\n").encode()
        batch += b"#! rnews %d\n" % len(text) + text
    subprocess.run(["su", "-s", "/bin/sh", "news", "-c", f"{BIN}/rnews -N"], input=batch, check=True)


def nntp(*commands):
    with socket.create_connection(("127.0.0.1", PORT), timeout=10) as sock:
        sock.sendall(("".join(c + "\r\n" for c in commands) + "QUIT\r\n").encode())
        reply = b""
        while chunk := sock.recv(65536):
            reply += chunk
    return reply.decode("latin-1")


def run(workdir, *script):
    done = subprocess.run([WINMORLO, "--tty"], cwd=workdir, input=("\n".join(script) + "\n").encode(),
                          capture_output=True, timeout=120)
    out = done.stdout.decode("latin-1")
    if done.returncode != 0:
        raise AssertionError(f"winmorlo ended with {done.returncode}:\n{out}{done.stderr.decode()}")
    return out


class Campus(democampus.Campus):
    """The demo campus over a copy of its data whose demo user has an address
    in Internet syntax, which INN2 insists on in a From line."""

    def __enter__(self):
        self.data = tempfile.TemporaryDirectory(prefix="wminncampus")
        shutil.copytree(ROOT / "campus" / "data", self.data.name, dirs_exist_ok=True)
        users = Path(self.data.name, "accounts", "users.txt")
        users.write_text(users.read_text().replace(":demo@localhost:", ":demo@morlo.localdomain:"))
        args = [sys.executable, str(democampus.CAMPUS), "--data", self.data.name]
        for service in democampus.SERVICES:
            args += [f"--{service}-port", "0"]
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, text=True, start_new_session=True)
        for line in self.process.stdout:
            if line.startswith("PORTS "):
                self.ports = {k: int(v) for k, v in (f.split("=") for f in line.split()[1:])}
            elif line.strip() == "READY":
                return self
        self.stop()
        raise RuntimeError("the demo campus did not start")

    def stop(self):
        super().stop()
        self.data.cleanup()


class AgainstINN(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.campus = Campus().__enter__()
        for group in ("talk", "lists", "members"):
            ctlinnd("newgroup", f"{PREFIX}.{group}", "y", "admin@localdomain")
        root = f"<{PREFIX}.talk.1@localdomain>"
        feed([
            ("talk", 1, "Tea on the lawn", "", "Who brings the cups?\n.\nA lone dot stood above."),
            ("talk", 2, "Re: Tea on the lawn", root, "I will."),
            ("talk", 3, "re:Tea on the lawn", root, "Milk, please."),
            ("talk", 4, "RE: Tea on the lawn", root, "Lemon."),
            ("talk", 5, "Re: Re: Tea on the lawn", root, "Both."),
            ("talk", 6, "Exams", "", "When do they start?"),
            ("lists", 1, "Reading list", "", "Knuth, volume one."),
            ("members", 1, "Members only", "", "Welcome."),
            ("members", 2, "Re: Members only", f"<{PREFIX}.members.1@localdomain>", "Thanks."),
        ])

    @classmethod
    def tearDownClass(cls):
        cls.campus.stop()

    def workdir(self, news=None):
        folder = tempfile.TemporaryDirectory(prefix="wminn")
        self.addCleanup(folder.cleanup)
        democampus.write_workdir(folder.name, {**self.campus.ports, "nntp": PORT})
        d = Path(folder.name)
        democampus.write_setting(d / "settings.CNF", "tls.cafile", PEER_CA)
        if news:
            cnf = d / "winmorlo.cnf"
            lines = cnf.read_text().split("\n")
            lines[lines.index("BEGIN_HOSTS") + 4] = news
            cnf.write_text("\n".join(lines))
        return d

    def test_0_starttls_on_the_reader_port_and_nntps_on_its_own(self):
        for news, port in ((None, PORT), (f"nntps://127.0.0.1:{NNTPS_PORT}", NNTPS_PORT)):
            d = self.workdir(news)
            out = run(d, "public", f'" {PREFIX}.*', "quit")
            self.assertIn(f". {PREFIX}.talk (unsubscribed)...\n", out)
            log = (d / "debug.out").read_text("latin-1")
            self.assertRegex(log, rf"TLS with 127\.0\.0\.1:{port}: TLSv1\.[23], certificate verified")
            self.assertNotIn("certificate", out)
            # A server that upgraded is remembered, so that a later plain session is refused.
            if news is None:
                self.assertIn(f"starttls 127.0.0.1 {PORT}\n", (d / "certs.CNF").read_text())

    def test_1_all_groups_and_a_thread_with_re_variants(self):
        out = run(self.workdir(), "public", f'" {PREFIX}.*', "quit")
        self.assertIn(f". {PREFIX}.lists (unsubscribed)...\n", out)
        self.assertIn(f". {PREFIX}.talk (unsubscribed)...\n", out)
        out = run(self.workdir(), "public", f'" {PREFIX}.talk', "n", "quit")
        self.assertRegex(out, r"-->  1\. Tea on the lawn +4 notes\n +2\. Re: Tea on the lawn +1 note\n"
                              r" +3\. Exams +1 note\n")

    def test_2_read_marks_are_saved_and_found_again(self):
        d = self.workdir()
        out = run(d, "public", f'" {PREFIX}.talk', "y", "1", "next", "quit")
        self.assertIn(f"Note 1 in newsgroup {PREFIX}.talk (3 more unread)\nFrom: Ada Byron <ada@localdomain>\n"
                      f"Subject: Tea on the lawn\n\nWho brings the cups?\n.\nA lone dot stood above.\n", out)
        self.assertIn(f"Note 2 in newsgroup {PREFIX}.talk (2 more unread)", out)
        self.assertEqual((d / "newsrc.CNF").read_text(), f"{PREFIX}.talk: 0-2\n")
        again = run(d, "public", f'" [sub]{PREFIX}.*', f'" [unr]{PREFIX}.*', "quit")
        self.assertIn(f"{PREFIX}.talk (4 unread notes)", again)
        self.assertNotIn(f"{PREFIX}.lists (", again, "not joined")
        self.assertRegex(again, r"-->  1\. Tea on the lawn +2 notes\n")
        self.assertNotIn("Error!", out + again)

    def test_3_new_groups_since_the_last_check(self):
        # Creation times count in whole seconds: one apart from the time stamp on either side.
        d = self.workdir()
        time.sleep(1.1)
        (d / "newsrc.CNF").write_text(f"alt.lastnew! {int(time.time())}\n")
        time.sleep(1.1)
        ctlinnd("newgroup", f"{PREFIX}.fresh", "y", "admin@localdomain")
        out = run(d, "public", '" [new]*', "n", "quit")
        self.assertIn(f"{PREFIX}.fresh (unsubscribed)", out)
        self.assertNotIn(f"{PREFIX}.talk (unsubscribed)", out)

    def test_4_a_post_and_a_follow_up_appear_in_the_group(self):
        d = self.workdir()
        out = run(d, "login", "demo", "morlo", f'" {PREFIX}.lists', "y", "write", "Library hours", "",
                  "Open till ten in May.", ".", "y", "1", "followup", "y", "", "books", "Agreed.", ".", "y",
                  "quit")
        self.assertNotIn("Error!", out)
        reply = nntp(f"GROUP {PREFIX}.lists", "XHDR Subject 1-10")
        self.assertIn(f"211 3 1 3 {PREFIX}.lists", reply)
        self.assertIn("\r\n2 Library hours\r\n3 Re: Reading list\r\n.\r\n", reply)
        article = nntp(f"GROUP {PREFIX}.lists", "ARTICLE 3")
        self.assertIn("\r\nFrom: Demo User <demo@morlo.localdomain>\r\n", article)
        self.assertIn(f"\r\nReferences:  <{PREFIX}.lists.1@localdomain>\r\n", article)
        self.assertIn("\r\nKeywords: books\r\n", article)
        self.assertIn(f"In note <{PREFIX}.lists.1@localdomain>, Ada Byron  writes: \r\n>Knuth, volume one.\r\n>\r\n"
                      "Agreed.\r\n", article)

    def test_5_a_follow_up_without_an_address_is_refused(self):
        out = run(self.workdir(), "public", f'" {PREFIX}.talk', "n", "3", "followup", "n", "", "", "x", ".", "y",
                  "quit")
        self.assertIn("Posting did not succeed", out)


    def test_6_a_utf8_article_goes_out_as_mime_and_reads_back_decoded(self):
        def shown(text):
            return text.encode().decode("latin-1")

        # A Message-ID counts posts within one run: a post of another run in
        # the same second (test 4's) would carry the same one.
        time.sleep(1.1)
        d = self.workdir()
        out = run(d, "login", "demo", "morlo", f'" {PREFIX}.lists', "y", "write", "Grüße aus Köln", "",
                  "Schöne Grüße", ".aus Köln", ".", "y", "quit")
        log = d / "debug.out"
        self.assertNotIn("Error!", out, log.read_text("latin-1")[-1500:] if log.exists() else "")
        reply = nntp(f"GROUP {PREFIX}.lists", "XHDR Subject 1-10")
        number = [line.split()[0] for line in reply.split("\r\n") if "=?UTF-8?" in line]
        self.assertEqual(len(number), 1, reply)
        article = nntp(f"GROUP {PREFIX}.lists", f"ARTICLE {number[0]}")
        self.assertIn("\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                      "Content-Transfer-Encoding: 8bit\r\n", article)
        self.assertIn(shown("\r\n\r\nSchöne Grüße\r\n..aus Köln\r\n"), article)

        out = run(self.workdir(), "public", f'" {PREFIX}.lists', "n", "quit")
        row = re.search(shown(r"(\d+)\. Grüße aus Köln {29}1 note\n"), out)
        self.assertTrue(row, out)
        out = run(self.workdir(), "public", f'" {PREFIX}.lists', "n", row.group(1), "quit")
        # The form's text starts with an empty line, and so does the article.
        self.assertIn(shown(f"\nSubject: Grüße aus Köln\n\n\nSchöne Grüße\n.aus Köln\n"), out)

    def test_7_a_members_group_logs_in_once_and_threads_come_from_the_overview(self):
        # INN2 offers STARTTLS here: the log-in goes inside TLS.
        self.assertIn("\r\nSTARTTLS", nntp("CAPABILITIES"))
        self.assertIn("\r\nOVER", nntp("CAPABILITIES"), "the server offers its overview")
        self.assertIn("480 ", nntp(f"GROUP {PREFIX}.members"), "strangers are asked to log in")
        d = self.workdir()
        democampus.write_setting(d / "settings.CNF", "news.user", READER)
        out = run(d, "public", f'" {PREFIX}.members', PASSWORD, "n", "1", "quit")
        self.assertIn(f"Password for {READER} on news server 127.0.0.1:{PORT}", out)
        self.assertRegex(out, r"-->  1\. Members only +2 notes\n")
        self.assertIn("Welcome.", out)
        self.assertEqual(out.count("Password for"), 1, "asked once a run")
        self.assertNotIn(PASSWORD, out)
        for f in d.rglob("*"):
            if f.is_file():
                self.assertNotIn(PASSWORD.encode(), f.read_bytes(), f"the password is in {f}")
        self.assertTrue((d / "debug.out").exists())

    def test_8_a_wrong_password_is_asked_again_three_times_and_then_refused(self):
        d = self.workdir()
        democampus.write_setting(d / "settings.CNF", "news.user", READER)
        out = run(d, "public", f'" {PREFIX}.members', "wrong1", "wrong2", "wrong3", "quit")
        self.assertEqual(out.count("Password for"), 3)
        self.assertIn(f"refused the password for {READER} 3 times", out)
        self.assertNotIn("Members only", out)


if __name__ == "__main__":
    unittest.main(verbosity=2)
