#!/usr/bin/env python3
"""WinMorlo as a user drives it: the line-mode front end, fed a script on
standard input, against the demo campus on free loopback ports."""

import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
import democampus  # noqa: E402

WINMORLO = os.environ.get("WINMORLO", str(ROOT / "build" / "app" / "winmorlo"))
DATA = ROOT / "campus" / "data" / "gopher"


class Session:
    """One run of `winmorlo --tty` in a fresh working directory."""

    def __init__(self, campus, script, startup="public"):
        self.dir = Path(tempfile.mkdtemp(prefix="wme2e"))
        democampus.write_workdir(self.dir, campus.ports, maildir=campus.maildir)
        lines = ([startup] if startup else []) + list(script)
        run = subprocess.run([WINMORLO, "--tty"], cwd=self.dir, input=("\n".join(lines) + "\n").encode(),
                             capture_output=True, timeout=60)
        self.status = run.returncode
        self.output = run.stdout.decode("latin-1")
        self.errors = run.stderr.decode("latin-1")

    def file(self, name):
        return (self.dir / name).read_bytes()

    def cleanup(self):
        for path in sorted(self.dir.rglob("*"), reverse=True):
            path.rmdir() if path.is_dir() else path.unlink()
        self.dir.rmdir()


class WithCampus(unittest.TestCase):
    """One campus for the tests of a class; each test runs its own sessions."""

    @classmethod
    def setUpClass(cls):
        cls.logdir = tempfile.TemporaryDirectory()
        cls.campus = democampus.Campus(log=Path(cls.logdir.name) / "sent.log").__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.campus.stop()
        cls.logdir.cleanup()

    def run_script(self, *script, startup="public"):
        session = Session(self.campus, script, startup)
        self.addCleanup(session.cleanup)
        self.assertEqual(session.status, 0, session.output + session.errors)
        return session

    def sent(self):
        return (Path(self.logdir.name) / "sent.log").read_text(encoding="latin-1")


class EndToEnd(WithCampus):
    def test_main_menu_with_its_pointer(self):
        s = self.run_script()
        self.assertIn("\nMain Menu\n", s.output)
        self.assertIn("Welcome to Morlo, the campus information system of Morlo College.", s.output)
        self.assertIn("-->  1. About Morlo College...\n", s.output)
        # The families' items stand between the campus rows and Help, so its number varies.
        self.assertRegex(s.output, r"\n +\d+\. Morlo Online Help\.\.\.\n")
        self.assertNotIn("Error!", s.output)

    def test_text_and_binary_are_saved_byte_exact(self):
        s = self.run_script("8", "1", "up", "save", "saved.txt", "3", "save", "saved.bin")
        self.assertIn("\n.plan\n", s.output)
        self.assertIn("\n.\nand a line of two dots, for the curious:\n..\n", s.output)
        self.assertEqual(s.file("saved.txt"), (DATA / "files" / "dotfiles.txt").read_bytes())
        self.assertIn("File Save As [./timetabl.bin]: ", s.output)
        self.assertEqual(s.file("saved.bin"), (DATA / "files" / "timetable.bin").read_bytes())

    def test_documents_that_cannot_be_shown_are_refused(self):
        s = self.run_script("8", "5", "3")
        self.assertIn("Error! This is a GIF (graphic) file; you cannot view it.\n", s.output)
        self.assertIn("Error! This is a Unix binary file; you cannot view it.\n", s.output)

    def test_rtf_reads_as_plain_lines(self):
        s = self.run_script("8", "2")
        self.assertIn("This guide is for everyone who writes notices", s.output)
        for control in ("\\rtf", "fonttbl", "\\par", "{"):
            self.assertNotIn(control, s.output)

    def test_search_lists_matching_documents(self):
        s = self.run_script("6", "opening hours")
        self.assertIn("Search for: ", s.output)
        self.assertIn("\nSearch Results for opening hours\n", s.output)
        self.assertRegex(s.output, r"\n +\d+\. Opening hours\n")
        self.assertIn("/search\topening hours", self.sent())

    def test_query_item_answers_with_its_form(self):
        s = self.run_script("7", "Ada Lovelace", "B", "")
        self.assertIn("Which study room would you like (A, B or C)?", s.output)
        self.assertIn("Thank you, Ada Lovelace.", s.output)
        self.assertIn("Study room B is booked for you for 2 hour(s)", s.output)

    def test_phone_book_lookup(self):
        s = self.run_script("5", "ada", "", "", "")
        self.assertIn("Please enter search critera for phone book lookup", s.output)
        self.assertRegex(s.output, r"(?i)lovelace")

    def test_go_help_and_the_library(self):
        s = self.run_script("go library", "help")
        self.assertIn("\nGo -- library\n-->  1. Library opening hours\n", s.output)
        self.assertIn("\nMorlo Online Help\n", s.output)
        self.assertIn("alibrary", self.sent())
        self.assertIn("1/doc/usersman.curses", self.sent())

    def test_login_after_a_refused_password(self):
        s = self.run_script("guest", "not-the-password", "demo", "morlo", startup="login")
        self.assertIn("Error! Incorrect password", s.output)
        self.assertIn("\nMain Menu\n", s.output)
        debug = s.file("debug.out").decode("latin-1")
        self.assertIn("User is Demo User", debug)
        for secret in ("not-the-password", "\tmorlo", " morlo"):
            self.assertNotIn(secret, debug)
            for path in s.dir.rglob("*"):
                if path.is_file():
                    self.assertNotIn(secret.encode(), path.read_bytes(), path)


class Mail(WithCampus):
    """Mail sent through the campus lands in its users' mailboxes, which are
    the mail path of every working directory, so the inbox shows it."""

    LOGIN = ("demo", "morlo")

    def mailbox(self, user):
        path = self.campus.maildir / user
        return path.read_text(encoding="latin-1") if path.exists() else ""

    def messages(self, user):
        return sum(1 for line in self.mailbox(user).splitlines() if line.startswith("From "))

    def as_demo(self, *script):
        return self.run_script(*self.LOGIN, *script, startup="login")

    def test_sent_mail_arrives_in_the_inbox_with_its_copy(self):
        subject = "Minutes of the reading group"
        copies = self.messages("guest")
        row = self.messages("demo") + 1
        s = self.as_demo("mail", "demo@localhost", subject, "guest@localhost",
                         "Dear all,", "From the chair: nothing new.", "..", ".", "y",
                         "inbox", str(row))
        self.assertIn("Sending Mail\nPlease enter your mail message\n", s.output)
        self.assertNotIn("Error!", s.output)
        self.assertIn(f"Incoming Mail ({row} messages)", s.output)
        self.assertRegex(s.output, rf"\n +{row}\. Demo User {{12}}{subject}\n")
        self.assertIn(f"From: Demo User on ", s.output)
        self.assertIn("Dear all,\n>From the chair: nothing new.\n.\n", s.output)
        self.assertEqual(self.messages("guest"), copies + 1)
        box = self.mailbox("guest")
        self.assertIn("\nTo: demo@localhost\nCc: guest@localhost\n", box)
        self.assertIn(f"\nSubject: {subject}\n", box)
        sent = self.sent()
        for line in ("smtp#", "VRFY demo@localhost", "MAIL FROM: demo@localhost", "RCPT TO: demo@localhost",
                     "RCPT TO: guest@localhost", "smtp#"):
            self.assertIn(line, sent)

    def test_reply_with_and_without_quoting(self):
        before = self.messages("helpdesk")
        # The first message of the demo inbox is the help desk's welcome.
        self.as_demo("inbox", "1", "reply", "y", "", "", "", "Thank you!", ".", "y",
                     "reply", "n", "", "", "", "Short answer.", ".", "y")
        self.assertEqual(self.messages("helpdesk"), before + 2)
        quoted, last = ("\n" + self.mailbox("helpdesk")).split("\nFrom demo@localhost ")[-2:]
        self.assertIn("\nSubject: Re: Welcome to Morlo mail\n", quoted)
        self.assertIn("\nMorlo Help Desk writes:\n>Welcome to your Morlo mailbox.\n>\n", quoted)
        self.assertIn(">-- The Help Desk\n", quoted)
        self.assertIn("Thank you!\n", quoted)
        self.assertIn("Subject: Re: Welcome to Morlo mail\n\nShort answer.\n", last)
        self.assertNotIn("\n>", last)

    def test_a_document_is_forwarded(self):
        row = self.messages("demo") + 1
        s = self.as_demo("go library", "1", "forward demo@localhost", "", "", "", "See below.", ".", "y")
        self.assertNotIn("Error!", s.output)
        self.assertIn("Recipient: [demo@localhost]", s.output)
        self.assertIn("Subject: [Library opening hours]", s.output)
        box = self.mailbox("demo")
        self.assertEqual(self.messages("demo"), row)
        last = box[box.rindex("\nFrom demo@localhost "):]
        self.assertIn("\nSubject: Library opening hours\n", last)
        hours = (DATA / "library" / "hours.txt").read_text(encoding="latin-1").splitlines()
        self.assertIn("\n>" + hours[0] + "\n", last)
        self.assertIn("See below.\n", last)

    def test_main_menu_items_and_the_public_client(self):
        s = self.as_demo()
        self.assertRegex(s.output, r"\n +\d+\. Incoming Mail \(\d+ messages\)\.\.\.\n")
        desk = re.search(r"\n +(\d+)\. Write to the Help Desk\.\.\.\n", s.output)
        self.assertTrue(desk, s.output)
        before = self.messages("helpdesk")
        s = self.as_demo(desk.group(1), "", "Printer", "", "The printer is out of paper.", ".", "y")
        self.assertIn("Recipient: [helpdesk@127.0.0.1]", s.output)
        self.assertEqual(self.messages("helpdesk"), before + 1)

        s = self.run_script("mail", "inbox")
        self.assertIn("Error! You cannot send mail from the public client\n", s.output)
        self.assertIn("Error! No mail messages\n", s.output)


if __name__ == "__main__":
    unittest.main()
