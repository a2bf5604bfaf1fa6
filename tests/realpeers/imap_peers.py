#!/usr/bin/env python3
"""The client's mail folders on Dovecot: a Dovecot of the test's own on a
free loopback port, with one passwd-file user whose maildir lies in a
temporary folder; the identity comes from the demo campus's account server
and the mail path names the Dovecot server, so the inbox is there."""

import imaplib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import democampus  # noqa: E402
from dovecot import Dovecot, message  # noqa: E402
from ftp_peers import makecerts  # noqa: E402
from harness import Terminal  # noqa: E402

WINMORLO = os.environ["WINMORLO"]
USER = "peerreader"
PASSWORD = "peer-imap-secret"
MESSAGES = 5000

ATTACHED = message(0, "Poster with attachment", "--b1\r\nContent-Type: text/plain\r\n\r\nSee the poster.\r\n"
                   "--b1\r\nContent-Type: application/octet-stream; name=\"poster.bin\"\r\n"
                   "Content-Transfer-Encoding: base64\r\n\r\nAAECAwQF\r\n--b1--",
                   "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n")


class Folders(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        mail = [("0000.peer", ATTACHED)]
        mail += [(f"{n:04d}.peer", message(n, f"Bulk message {n}", f"Body of message {n}.")) for n in range(1, MESSAGES)]
        cls.dovecot = Dovecot(USER, PASSWORD, mail).__enter__()
        cls.port = cls.dovecot.port
        cls.tmp = tempfile.TemporaryDirectory(prefix="wmimappeer")
        data = Path(cls.tmp.name) / "data"
        shutil.copytree(ROOT / "campus" / "data", data)
        (data / "accounts" / "users.txt").write_text(
            f"{USER}:campus-pass:Peer Reader:Peer:{USER}@localhost:active\n")
        try:
            cls.campus = democampus.Campus(data=data).__enter__()
        except Exception:
            cls.dovecot.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.campus.stop()
        cls.dovecot.stop()
        cls.tmp.cleanup()

    def mailpath(self):
        return f"imap://{USER}@127.0.0.1:{self.port}/"

    def session(self, *script):
        workdir = Path(tempfile.mkdtemp(dir=self.tmp.name))
        democampus.write_workdir(workdir, self.campus.ports, maildir=self.mailpath())
        lines = ["login", USER, "campus-pass", "inbox", PASSWORD, *script, "quit"]
        run = subprocess.run([WINMORLO, "--tty"], cwd=workdir, input=("\n".join(lines) + "\n").encode(),
                             capture_output=True, timeout=120)
        output = run.stdout.decode("latin-1")
        self.assertEqual(run.returncode, 0, output[-3000:])
        self.assertNotIn("Error!", output, self.dovecot.log()[-2000:])
        self.assertNotIn(PASSWORD, (workdir / "debug.out").read_text("latin-1") if (workdir / "debug.out").exists() else "")
        return output

    def flags(self, subject):
        imap = imaplib.IMAP4("127.0.0.1", self.port)
        try:
            imap.login(USER, PASSWORD)
            imap.select("INBOX", readonly=True)
            _, found = imap.search(None, "SUBJECT", f'"{subject}"')
            _, data = imap.fetch(found[0].split()[0], "(FLAGS)")
            return data[0].decode()
        finally:
            imap.logout()

    def test_a_big_inbox_lists_whole_and_a_message_read_is_seen_on_the_server_across_runs(self):
        out = self.session("4321", "up")
        self.assertRegex(out, rf"\n +{MESSAGES}\. Sender 4999 +Bulk message 4999\n")
        self.assertIn("Body of message 4320.", out)
        self.assertIn("\\Seen", self.flags("Bulk message 4320"))
        self.assertNotIn("\\Seen", self.flags("Bulk message 4321"))
        again = self.session("up")
        self.assertRegex(again, r"\n +4321\. \+Sender 4320 +Bulk message 4320\n")
        self.assertRegex(again, r"\n +4322\. Sender 4321 +Bulk message 4321\n")

    def test_a_message_with_an_attachment_reads(self):
        out = self.session("1", "up")
        self.assertIn("See the poster.", out)

    def test_a_connection_the_server_drops_is_opened_again(self):
        term = Terminal(self.campus.ports, maildir=self.mailpath())
        try:
            term.expect("Quit [Login]:")
            term.send("login\r")
            term.expect("Login Name:")
            term.send(f"{USER}\r")
            term.expect("Password:")
            term.send("campus-pass\r")
            term.expect("\r\n> ")
            term.send("inbox\r")
            term.expect("Password:")
            term.send(PASSWORD + "\r")
            # A long list is paged; the pager's prompt takes commands too.
            term.expect("--More--", timeout=60)
            self.dovecot.kick()
            term.send("2\r")
            shown = term.expect("Body of message 1.", timeout=30)
            self.assertNotIn("Error!", shown)
            term.send("q\r")
            term.expect("--More--")
            self.assertEqual(term.quit(), 0)
            self.assertIn("\\Seen", self.flags("Bulk message 1"))
        finally:
            term.close()


class OverTLS(unittest.TestCase):
    """imaps:// to Dovecot's TLS port, and STARTTLS on its plain one, with a
    certificate from a CA the test makes and the working directory trusts."""

    def test_imaps_and_starttls_are_verified_and_nothing_goes_in_the_clear(self):
        with tempfile.TemporaryDirectory(prefix="wmimaptls") as tmp:
            folder = Path(tmp)
            ca, cert, key = makecerts(folder)
            os.chmod(tmp, 0o755)
            mail = [("0001.peer", message(1, "Over TLS", "Sent over TLS."))]
            with Dovecot(USER, PASSWORD, mail, cert=cert, key=key) as server, \
                    democampus.Campus() as campus:
                for address in (f"imaps://{USER}@127.0.0.1:{server.tlsport}/",
                                f"imap://{USER}@127.0.0.1:{server.port}/"):
                    with self.subTest(address):
                        workdir = Path(tempfile.mkdtemp(dir=tmp))
                        democampus.write_workdir(workdir, campus.ports, maildir=address)
                        (workdir / "settings.CNF").write_text(f"tls.cafile = {ca}\n")
                        run = subprocess.run([WINMORLO, "--tty"], cwd=workdir,
                                             input=f"public\ninbox\n{PASSWORD}\n1\nquit\n".encode(),
                                             capture_output=True, timeout=60)
                        out = run.stdout.decode("latin-1")
                        self.assertEqual(run.returncode, 0, out[-2000:])
                        self.assertNotIn("Error!", out, server.log()[-2000:])
                        self.assertIn("Sent over TLS.", out)
                        # Dovecot logs whether each log-in came over TLS.
                        self.assertIn("TLS", server.log())
                        self.assertNotIn("certificate", out.lower())
                # The plain port was taken to TLS before the password went.
                self.assertRegex(server.log(), r"Login: user=<%s>.*TLS" % USER)


if __name__ == "__main__":
    if os.geteuid() != 0 or not Dovecot.available():
        print("skipped: the Dovecot tests run as root with dovecot-imapd installed")
        sys.exit(77)
    unittest.main()
