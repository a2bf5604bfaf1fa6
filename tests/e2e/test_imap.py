#!/usr/bin/env python3
"""Mail folders on a server, as a user meets them: the campus serves its
users' mail over IMAP (INBOX is the mailbox its mail server delivers into,
more folders come from campus/data/imap/), the Main Menu has a row for the
demo user's folders, and a mail path that names the server keeps the inbox
there."""

import unittest

from harness import CampusTest

PASSWORD = "morlo"


def utf8(text):
    """text as the program's UTF-8 output reads in the harness's Latin-1."""
    return text.encode("utf-8").decode("latin-1")


class ImapFolders(CampusTest):
    def mailpath(self):
        return f"imap://demo@127.0.0.1:{self.campus.ports['imap']}/"

    def inbox(self, *script):
        """A session logged in as demo whose inbox is on the server; the
        mail server asks for the password once, which the script gives."""
        return self.run_script("demo", "morlo", "inbox", PASSWORD, *script, startup="login",
                               mailpath=self.mailpath())

    def test_the_folder_list_nests_and_counts_and_folders_list_their_messages(self):
        row = self.main_menu_row("Mail folders on the server (user demo)")
        s = self.run_script(str(row), PASSWORD, "2", "2", "up", "up", "3", "1", "1", "up", "up", "up", "up")
        self.assertRegex(s.output, r"1\. INBOX  \(3 messages(, \d unread)?\)\.\.\.")
        # Archive's first message is marked read in the folder already.
        self.assertIn("2. Archive  (2 messages, 1 unread)...", s.output)
        self.assertIn("3. Lists/...", s.output)
        # Rows show headers decoded, in columns that count characters.
        self.assertIn("1. +Registrar's Office   " + utf8("Fall term résumé of dates"), s.output)
        self.assertIn("2. Campus Printing      Your poster proof", s.output)
        # A message shows its text, its attachments listed below it.
        self.assertIn("The proof of your poster is attached.", s.output)
        self.assertIn("poster.txt", s.output)
        self.assertIn("1. campus  (1 message", s.output)
        self.assertIn("The chess club meets on Thursdays.", s.output)
        self.assertEqual(s.output.count("Password for demo on imap"), 1)
        sent = "\n".join(self.sent("imap"))
        self.assertIn('LIST "" "%"', sent)
        self.assertIn('LIST "" "Lists/%"', sent)
        self.wait_sent("Z LOGOUT", service="imap")

    def test_a_message_read_is_marked_on_the_server_and_stays_read(self):
        s = self.inbox("2", "up", "up")
        self.assertIn("The following item is due back on Friday, September 17:", s.output)
        self.assertIn("UID STORE 2 +FLAGS.SILENT (\\Seen)", "\n".join(self.sent("imap")))
        # Another run sees the mark the server keeps.
        again = self.inbox("up")
        self.assertRegex(again.output, r"2\. \+Morlo Library Circul")
        self.assertRegex(again.output, r"1\. Morlo Help Desk")

    def test_a_reply_goes_out_by_mail_with_the_quoted_text(self):
        box = self.campus.maildir / "helpdesk"
        before = box.read_text(encoding="latin-1").count("\nFrom ") if box.exists() else 0
        self.inbox("1", "reply", "y", "", "", "", "Thanks.", ".", "y", "up", "up")
        text = box.read_text(encoding="latin-1")
        self.assertGreater(("\n" + text).count("\nFrom "), before)
        self.assertIn("To: helpdesk@localhost", text)
        self.assertIn("Subject: Re: Welcome to Morlo mail", text)
        self.assertIn(">Welcome to your Morlo mailbox.", text)

    def test_an_address_opens_a_folder_or_the_folder_list_and_a_bad_one_says_why(self):
        port = self.campus.ports["imap"]
        s = self.run_script(PASSWORD, "up", args=[f"imap://demo@127.0.0.1:{port}/Lists/campus"])
        self.assertIn("1. Campus List          Weekly notices", s.output)
        s = self.run_script(PASSWORD, "up", args=[f"imap://demo@127.0.0.1:{port}/"])
        self.assertIn("2. Archive  (2 messages", s.output)
        for address in (f"imap://127.0.0.1:{port}/INBOX", f"imap://demo@127.0.0.1:{port}/IN%0ABOX"):
            s = self.run_script(args=[address])
            self.assertIn("Error! Not a mail server's address", s.output)
            self.assertIn("Welcome to Morlo, the campus information system", s.output)


if __name__ == "__main__":
    unittest.main()
