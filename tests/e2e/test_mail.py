#!/usr/bin/env python3
"""Mail as a user sends and reads it: the campus delivers into its users'
mailbox files, which are the mail path of every working directory, so the
inbox shows what was sent."""

import unittest

from harness import DATA, CampusTest


class Mail(CampusTest):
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
        self.assertEqual(s.row(f"Demo User {' ' * 11}{subject}"), row)
        self.assertIn("From: Demo User on ", s.output)
        self.assertIn("Dear all,\n>From the chair: nothing new.\n.\n", s.output)
        self.assertEqual(self.messages("guest"), copies + 1)
        box = self.mailbox("guest")
        self.assertIn("\nTo: demo@localhost\nCc: guest@localhost\n", box)
        self.assertIn(f"\nSubject: {subject}\n", box)
        sent = self.sent("smtp")
        for line in ("VRFY demo@localhost", "MAIL FROM: demo@localhost", "RCPT TO: demo@localhost",
                     "RCPT TO: guest@localhost", ">From the chair: nothing new.", ".."):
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
        self.assertEqual(self.messages("demo"), row)
        last = self.mailbox("demo").split("\nFrom demo@localhost ")[-1]
        self.assertIn("\nSubject: Library opening hours\n", last)
        hours = (DATA / "gopher" / "library" / "hours.txt").read_text(encoding="latin-1").splitlines()
        self.assertIn("\n>" + hours[0] + "\n", last)
        self.assertIn("See below.\n", last)

    def test_the_main_menu_items_and_the_public_client(self):
        s = self.as_demo()
        self.assertRegex(s.output, r"\n +\d+\. Incoming Mail \(\d+ messages\)\.\.\.\n")
        before = self.messages("helpdesk")
        s = self.as_demo(str(self.main_menu_row("Write to the Help Desk")), "", "Printer", "",
                         "The printer is out of paper.", ".", "y")
        self.assertIn("Recipient: [helpdesk@127.0.0.1]", s.output)
        self.assertEqual(self.messages("helpdesk"), before + 1)

        s = self.run_script("mail", "inbox")
        self.assertIn("Error! You cannot send mail from the public client\n", s.output)
        self.assertIn("Error! No mail messages\n", s.output)


if __name__ == "__main__":
    unittest.main()
