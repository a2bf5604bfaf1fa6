#!/usr/bin/env python3
"""The client's mail through Postfix: the identity comes from the demo
campus's account server (a copy of its data with one account, named like the
local user Postfix delivers to), the mail host is 127.0.0.1:25 and the mail
path /var/mail/, so the inbox is the mailbox Postfix writes."""

import os
import shutil
import smtplib
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
from email.message import EmailMessage
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
import democampus  # noqa: E402

WINMORLO = os.environ["WINMORLO"]
USER = os.environ["PEER_USER"]
PASSWORD = "peer-secret"
MAILBOX = Path("/var/mail") / USER
SUBMISSION = int(os.environ["SUBMISSION_PORT"])
PEER_CA = os.environ["PEER_CA"]
PORT25_CERT = os.environ.get("PORT25_CERT", "")
# A service of its own that takes mail only from a user logged in with AUTH.
LOGIN_PORT = int(os.environ["LOGIN_PORT"])
SUBMISSION_USER = os.environ["LOGIN_USER"]
SUBMISSION_PASSWORD = os.environ["LOGIN_PASSWORD"]
# The same log-in on a service that takes it only inside TLS, after STARTTLS.
TLS_LOGIN_PORT = int(os.environ["TLS_LOGIN_PORT"])


def fingerprint(pem):
    """SHA-256 of a certificate file as the client writes it."""
    out = subprocess.run(["openssl", "x509", "-in", pem, "-noout", "-fingerprint", "-sha256"],
                         capture_output=True, text=True, check=True).stdout
    return out.strip().split("=", 1)[1]


def shown(text):
    """Text as the session's output holds it: UTF-8 bytes read as Latin-1."""
    return text.encode().decode("latin-1")


class Postfix(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="wmpostfix")
        data = Path(cls.tmp.name) / "data"
        shutil.copytree(ROOT / "campus" / "data", data)
        (data / "accounts" / "users.txt").write_text(
            f"{USER}:{PASSWORD}:Peer Tester:Peer:{USER}@localhost:active\n")
        cls.campus = democampus.Campus(data=data).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.campus.stop()
        cls.tmp.cleanup()

    def session(self, *script, workdir=None, port=25, mail_host=None):
        workdir = workdir or Path(tempfile.mkdtemp(dir=self.tmp.name))
        democampus.write_workdir(workdir, {**self.campus.ports, "smtp": port}, maildir="/var/mail",
                                 mail_host=mail_host)
        democampus.write_setting(workdir / "settings.CNF", "tls.cafile", PEER_CA)
        # Port 25 turns to TLS with Debian's own certificate, made for the
        # machine's name: accepted for good beforehand, as a user would.
        if PORT25_CERT and os.path.exists(PORT25_CERT):
            (workdir / "certs.CNF").write_text(f"cert 127.0.0.1 25 {fingerprint(PORT25_CERT)}\n")
        lines = ["login", USER, PASSWORD, *script, "quit"]
        run = subprocess.run([WINMORLO, "--tty"], cwd=workdir, input=("\n".join(lines) + "\n").encode(),
                             capture_output=True, timeout=60)
        output = run.stdout.decode("latin-1")
        self.assertEqual(run.returncode, 0, output)
        return output

    def delivered(self, subject, marker=None):
        """The mailbox once Postfix has delivered the message with subject
        (or, for one whose subject is encoded, with the marker)."""
        for _ in range(300):
            text = MAILBOX.read_text("latin-1") if MAILBOX.exists() else ""
            if (marker or f"\nSubject: {subject}\n") in text:
                return text
            time.sleep(0.1)
        self.fail(f"Postfix did not deliver {subject!r}:\n{text}")

    def row(self, box):
        return sum(1 for line in box.splitlines() if line.startswith("From "))

    def test_a_utf8_mail_goes_out_as_mime_and_reads_back_decoded(self):
        tag = str(os.getpid())
        subject = f"Grüße aus Köln {tag}"
        out = self.session("mail", f"{USER}@localhost", subject, "", f"Schöne Grüße, {tag}", ".", "y")
        self.assertNotIn("Error!", out)
        box = self.delivered(subject, marker=shown(f"Schöne Grüße, {tag}"))
        message = box[box.rfind("\nFrom "):]
        self.assertIn("\nMIME-Version: 1.0\n", message)
        self.assertIn("\nContent-Type: text/plain; charset=UTF-8\n", message)
        self.assertIn("\nContent-Transfer-Encoding: 8bit\n", message, "Postfix offers 8BITMIME")
        self.assertIn("\nSubject: =?UTF-8?", message)

        row = self.row(box)
        out = self.session("inbox", str(row))
        self.assertRegex(out, rf"\n(-->)? +{row}\. Peer Tester {{10}}{shown(subject)}\n")
        self.assertIn(shown(f"\nSubject: {subject}\n\nSchöne Grüße, {tag}\n"), out)

    def test_an_attachment_delivered_by_postfix_is_listed_and_saved(self):
        tag = str(os.getpid())
        mail = EmailMessage()
        mail["From"] = "Zoë Writer <zoe@localhost>"
        mail["To"] = f"{USER}@localhost"
        mail["Subject"] = f"Résumé {tag}"
        mail["Message-ID"] = f"<resume.{tag}@localhost>"
        mail.set_content(f"Voilà mon résumé, {tag}.\n")
        payload = bytes(range(256)) * 40
        mail.add_attachment(payload, maintype="application", subtype="octet-stream", filename="../résumé.bin")
        with smtplib.SMTP("127.0.0.1", 25, timeout=30) as smtp:
            smtp.send_message(mail)
        box = self.delivered(mail["Subject"], marker=f"<resume.{tag}@localhost>")

        row = self.row(box)
        workdir = Path(tempfile.mkdtemp(dir=self.tmp.name))
        out = self.session("inbox", str(row), "save", "1", "", workdir=workdir)
        self.assertRegex(out, shown(rf"\n(-->)? +{row}\. Zoë Writer {{11}}Résumé {tag}\n"))
        self.assertIn(shown(f"\nSubject: Résumé {tag}\n\nVoilà mon résumé, {tag}.\n"), out)
        self.assertIn(shown("\nAttachments:\n 1  ../résumé.bin  application/octet-stream  10 KB\n"), out)
        self.assertIn(shown("File Save As [./résumé.bin]: "), out)
        self.assertEqual((workdir / "résumé.bin").read_bytes(), payload)

    def test_a_message_goes_round_through_postfix_and_back_into_the_inbox(self):
        subject = f"Round trip {os.getpid()}"
        out = self.session("mail", f"{USER}@localhost", subject, "",
                           "Plain line", ".a line that begins with a dot", "From the desk of Peer",
                           "..", "Last line", ".", "y")
        self.assertNotIn("Error!", out)
        box = self.delivered(subject)
        row = sum(1 for line in box.splitlines() if line.startswith("From "))

        out = self.session("inbox", str(row))
        self.assertIn(f"Incoming Mail ({row} message", out)
        self.assertRegex(out, rf"\n(-->)? +{row}\. Peer Tester {{10}}{subject}\n")
        self.assertIn(f"\nFrom: Peer Tester on ", out)
        self.assertIn(f"\nSubject: {subject}\n\nPlain line\n.a line that begins with a dot\n"
                      ">From the desk of Peer\n.\nLast line\n", out)

    def test_submission_that_requires_tls_gets_the_mail_over_starttls(self):
        subject = f"Over TLS {os.getpid()}"
        out = self.session("mail", f"{USER}@localhost", subject, "", "Sealed line", ".", "y",
                           mail_host=f"submission://127.0.0.1:{SUBMISSION}")
        self.assertNotIn("Error!", out)
        self.assertIn("\nSealed line\n", self.delivered(subject))

    def test_the_same_port_in_the_clear_is_refused_by_postfix(self):
        out = self.session("mail", f"{USER}@localhost", "Never sent", "", "Open line", ".", "y",
                           mail_host=f"127.0.0.1:{SUBMISSION}")
        self.assertIn("Error!", out)
        self.assertNotIn("Never sent", MAILBOX.read_text("latin-1") if MAILBOX.exists() else "")

    def test_vrfy_of_an_unknown_user_is_refused(self):
        out = self.session("mail", "nosuchuser@localhost", "Lost", "", "Nobody reads this.", ".", "y")
        self.assertIn("Error! Unknown recipient: nosuchuser@localhost\n", out)

    def submission(self, *typed, sent=None, tls=False):
        """A mail sent through a submission service as its user, with the
        passwords typed: the one in the clear, or with tls the one that
        takes the log-in only after STARTTLS. Answers the output, the
        working directory and the subject."""
        workdir = Path(tempfile.mkdtemp(dir=self.tmp.name))
        settings = f"mail.user = {SUBMISSION_USER}\n" + (f"mail.sent = {sent}\n" if sent else "")
        (workdir / "settings.CNF").write_text(settings)
        subject = f"Submitted {os.getpid()} {len(typed)} {'tls' if tls else 'plain'}"
        port = TLS_LOGIN_PORT if tls else LOGIN_PORT
        out = self.session("mail", f"{USER}@localhost", subject, "", "Sent with a log-in.", ".", "y", *typed,
                           workdir=workdir, port=port,
                           mail_host=f"submission://127.0.0.1:{port}" if tls else None)
        return out, workdir, subject

    def assertNoPassword(self, out, workdir):
        self.assertNotIn(SUBMISSION_PASSWORD, out)
        for f in workdir.rglob("*"):
            if f.is_file():
                self.assertNotIn(SUBMISSION_PASSWORD.encode(), f.read_bytes(), f"the password is in {f}")
        self.assertTrue((workdir / "debug.out").exists())

    def test_submission_1_with_a_log_in_delivers_and_keeps_a_sent_copy(self):
        out, workdir, subject = self.submission(SUBMISSION_PASSWORD, sent="Sent")
        self.assertIn(f"Password for {SUBMISSION_USER} on mail server 127.0.0.1", out)
        self.assertNotIn("Error!", out)
        self.delivered(subject)
        self.assertNoPassword(out, workdir)
        copy = Path("/var/mail/Sent")
        self.addCleanup(lambda: copy.unlink(missing_ok=True))
        text = copy.read_text("latin-1")
        self.assertTrue(text.startswith(f"From {USER}@localhost "), text[:200])
        self.assertIn(f"\nSubject: {subject}\n\nSent with a log-in.\n", text)

    def test_submission_2_refuses_a_wrong_password_three_times_with_its_message(self):
        out, workdir, subject = self.submission("wrong-1", "wrong-2", "wrong-3")
        self.assertEqual(out.count(f"Password for {SUBMISSION_USER}"), 3)
        self.assertIn(f"Error! The mail server refused the password for {SUBMISSION_USER}: 535 ", out)
        self.assertNoPassword(out, workdir)

    def test_submission_3_without_a_log_in_is_refused(self):
        workdir = Path(tempfile.mkdtemp(dir=self.tmp.name))
        out = self.session("mail", f"{USER}@localhost", "No log-in", "", "x", ".", "y", workdir=workdir,
                           port=LOGIN_PORT)
        self.assertIn("Error! ", out)

    def test_submission_4_offers_auth_only_after_starttls(self):
        with smtplib.SMTP("127.0.0.1", TLS_LOGIN_PORT, timeout=30) as smtp:
            smtp.ehlo()
            self.assertTrue(smtp.has_extn("starttls"))
            self.assertFalse(smtp.has_extn("auth"), "no log-in offered in the clear")
            smtp.starttls(context=ssl.create_default_context(cafile=PEER_CA))
            smtp.ehlo()
            self.assertTrue(smtp.has_extn("auth"))

    def test_submission_5_logs_in_after_starttls_and_delivers(self):
        out, workdir, subject = self.submission(SUBMISSION_PASSWORD, tls=True)
        self.assertIn(f"Password for {SUBMISSION_USER} on mail server submission://127.0.0.1:{TLS_LOGIN_PORT}", out)
        self.assertNotIn("Error!", out)
        self.assertNotIn("in the clear?", out)
        self.assertIn("\nSent with a log-in.\n", self.delivered(subject))
        # The server takes AUTH only inside TLS, so a log-in that worked went there.
        self.assertIn(f"TLS with 127.0.0.1:{TLS_LOGIN_PORT}: TLSv1.", (workdir / "debug.out").read_text("latin-1"))
        self.assertNoPassword(out, workdir)

    def test_submission_6_refuses_a_wrong_password_inside_tls_with_its_message(self):
        out, workdir, subject = self.submission("wrong-1", "wrong-2", "wrong-3", tls=True)
        self.assertEqual(out.count(f"Password for {SUBMISSION_USER}"), 3)
        self.assertIn(f"Error! The mail server refused the password for {SUBMISSION_USER}: 535 ", out)
        self.assertNoPassword(out, workdir)
        self.assertNotIn(f"\nSubject: {subject}\n", MAILBOX.read_text("latin-1") if MAILBOX.exists() else "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
