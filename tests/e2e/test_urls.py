#!/usr/bin/env python3
"""Addresses on the command line: `winmorlo --tty URL` opens what the URL
names after the start-up form, in place of the Main Menu; one it cannot open
gives one error and the Main Menu."""

import os
import subprocess
import unittest

from harness import DATA, MAIN_MENU_TOP, CampusTest, binary, environment

GOPHER = DATA / "gopher"


class Addresses(CampusTest):
    def gopher(self, path):
        return f"gopher://127.0.0.1:{self.campus.ports['gopher']}/{path}"

    def opened(self, url, *lines, startup="public"):
        """A session started with url; asserts the Main Menu never opened."""
        s = self.run_script(*lines, startup=startup, args=[url])
        self.assertNotIn(MAIN_MENU_TOP, s.output)
        self.assertNotIn("Error!", s.output)
        return s

    def refused(self, url, error):
        """A session started with url shows the one error, then the Main Menu."""
        s = self.run_script(args=[url])
        self.assertEqual(s.output.count("Error!"), 1, s.output)
        self.assertIn("Error! " + error, s.output)
        self.assertLess(s.output.index("Error! "), s.output.index(MAIN_MENU_TOP))
        return s

    def test_a_document_opens_after_the_start_up_form(self):
        s = self.opened(self.gopher("0/files/dotfiles.txt"), "save", "saved.txt")
        self.assertLess(s.output.index("Login, Public"), s.output.index(".plan"))
        self.assertEqual(s.output.count("Your dot files explained"), 1, "shown once")
        self.assertEqual(s.file("saved.txt"), (GOPHER / "files" / "dotfiles.txt").read_bytes())
        self.assertEqual(self.sent("gopher"), ["/files/dotfiles.txt"])

    def test_a_file_it_cannot_show_is_offered_for_saving_then_the_main_menu(self):
        ftp = f"ftp://127.0.0.1:{self.campus.ports['ftp']}/"
        cases = [
            (self.gopher("9/files/timetable.bin"), "timetabl.bin", "saved.bin", GOPHER / "files" / "timetable.bin"),
            (ftp + "pub/software/tools.zip", "tools.zip", "saved.zip", DATA / "ftp" / "pub" / "software" / "tools.zip"),
            # Esc cancels the dialog: nothing is saved.
            (ftp + "pub/images/campus.gif", "campus.gif", "\033", None),
        ]
        for url, offered, answer, source in cases:
            with self.subTest(url=url):
                s = self.run_script(answer, args=[url])
                self.assertIn(f"File Save As [./{offered}]: ", s.output)
                self.assertNotIn("Error!", s.output)
                self.assertIn(MAIN_MENU_TOP, s.output)
                self.assertLess(len(s.output), 4000, "nothing repeats")
                if source:
                    self.assertEqual(s.file(answer), source.read_bytes())
                self.assertEqual(sorted(n for n in os.listdir(s.dir) if n.startswith("tmp") and n != "tmp.zor"), [])

    def test_a_binary_opened_by_its_line_asks_its_name_once(self):
        port = self.campus.ports["gopher"]
        # Esc cancels the question: nothing is fetched.
        s = self.run_script(f"gopher 9Timetable\t/files/timetable.bin\t127.0.0.1\t{port}", "\033", "help")
        self.assertEqual(s.output.count("File Save As [./timetabl.bin]: "), 1, s.output[:3000])
        self.assertNotIn("/files/timetable.bin", self.sent("gopher"))
        self.assertLess(len(s.file("debug.out")), 100_000)
        # The window that could not show it is gone: the next command is for the Main Menu's window.
        self.assertIn("Morlo Online Help", s.output[s.output.index("File Save As"):])

    def test_a_menu_opens_and_its_rows_are_chosen(self):
        s = self.opened(self.gopher("1/library/"), "1")
        self.assertIn("\nlibrary\n", s.output)
        self.assertEqual(self.sent("gopher")[0], "/library/")

    def test_the_root_menu_is_the_servers_main_menu_by_its_own_name(self):
        s = self.run_script(args=[self.gopher("")])
        self.assertIn("\nGopher -- 127.0.0.1\n" + MAIN_MENU_TOP.partition("\n")[2], s.output)
        self.assertEqual(self.sent("gopher"), [""])

    def test_a_search_with_its_words_asks_for_none(self):
        s = self.opened(self.gopher("7/search%09opening%20hours"))
        self.assertNotIn("Search for: ", s.output)
        self.assertIn("\nSearch Results for opening hours\n", s.output)
        self.assertEqual(self.sent("gopher"), ["/search\topening hours"])

    def test_a_logged_in_start_opens_the_address_too(self):
        s = self.opened(self.gopher("1/library/"), "demo", "morlo", startup="login")
        self.assertIn("\nlibrary\n", s.output)
        self.assertIn("User is Demo User", s.file("debug.out").decode("latin-1"))

    def test_addresses_that_cannot_be_opened_give_the_main_menu(self):
        port = self.campus.ports["gopher"]
        for url, error in [
            (f"gopher://127.0.0.1:{port}/1/a%0D%0A/etc", "The address holds a control character"),
            ("gopher://127.0.0.1:99999/", 'There is no port "99999"; ports run from 1 to 65535.'),
            (f"gopher://127.0.0.1:{port}/8/terminal", "WinMorlo cannot open Gopher items of type 8."),
            ("http://127.0.0.1/", "WinMorlo cannot open http: addresses"),
            ("gopher://127.0.0.1/0/" + "a" * 65536, "The address is too long"),
        ]:
            with self.subTest(url=url[:40]):
                self.refused(url, error)
        self.assertNotIn("/etc", self.sent("gopher"))

    def test_a_server_that_cannot_be_reached_gives_its_error_and_the_main_menu(self):
        self.refused("gopher://127.0.0.1:1/1/", "Could not connect to 127.0.0.1 (1)")

    def ftp(self, path):
        return f"ftp://127.0.0.1:{self.campus.ports['ftp']}/{path}"

    def test_an_ftp_directory_lists_its_entries(self):
        s = self.opened(self.ftp("pub/"))
        self.assertIn(f"\nFTP to 127.0.0.1:{self.campus.ports['ftp']}\n-->  1. images...\n", s.output)
        self.assertEqual(self.sent("ftp")[:3], ["FEAT", "USER anonymous", "PASS -"])
        self.assertIn("NLST -LF /pub/", self.sent("ftp"))

    def test_an_ftp_file_is_fetched_shown_and_saved_byte_exact(self):
        s = self.opened(self.ftp("pub/notes.txt"), "save", "notes.txt")
        self.assertEqual(s.output.count("Notes for new users of the campus network"), 1, s.output)
        self.assertEqual(s.file("notes.txt"), (DATA / "ftp" / "pub" / "notes.txt").read_bytes())
        self.assertIn("RETR /pub/notes.txt", self.sent("ftp"))

    def test_an_ftp_file_the_site_lacks_gives_its_error_and_the_main_menu(self):
        self.refused(self.ftp("pub/nothere.txt"), "Cannot retrieve the item")
        self.assertIn("RETR /pub/nothere.txt", self.sent("ftp"))

    def test_mailto_fills_in_the_mail_form_and_the_main_menu_follows(self):
        url = ("mailto:demo@localhost,helpdesk@localhost?subject=From%20a%20link&cc=guest@localhost"
               "&body=Line%20one%0D%0ALine%20two&bcc=nobody@localhost")
        s = self.run_script("demo", "morlo", "", "", "", "Typed too.", ".", "y", startup="login", args=[url])
        self.assertNotIn("Error!", s.output)
        self.assertIn("Recipient: [demo@localhost] \n  Subject: [From a link] \n"
                      "Copies To: [helpdesk@localhost, guest@localhost] \n     Text:\nLine one\nLine two\n", s.output)
        self.assertLess(s.output.index("Send the message?"), s.output.index(MAIN_MENU_TOP))
        last = (self.campus.maildir / "guest").read_text(encoding="latin-1").split("\nFrom demo@localhost ")[-1]
        self.assertIn("\nTo: demo@localhost\nCc: helpdesk@localhost, guest@localhost\nSubject: From a link\n"
                      "\nLine one\nLine two\nTyped too.\n", last)
        sent = self.sent("smtp")
        for rcpt in ("demo", "helpdesk", "guest"):
            self.assertIn(f"RCPT TO: {rcpt}@localhost", sent)
        self.assertNotIn("RCPT TO: nobody@localhost", sent)

    def test_mailto_from_the_public_client_is_refused_before_the_main_menu(self):
        self.refused("mailto:demo@localhost", "You cannot send mail from the public client")
        self.assertEqual(self.sent("smtp"), [])

    def test_a_newsgroup_opens_on_the_configured_news_server(self):
        s = self.opened("news:local.talk", "y")
        self.assertIn("\nlocal.talk (4 unread notes)\n-->  1. Welcome to local.talk ", s.output)
        self.assertIn("GROUP local.talk", self.sent("nntp"))
        self.assertEqual(s.text("newsrc.CNF"), "local.talk: 0\n")

    def test_a_prefix_lists_its_groups(self):
        s = self.opened("news:comp.*")
        self.assertIn("\ncomp.*\n-->  1. comp.ai (unsubscribed)...\n     2. comp.lang.c (unsubscribed)...\n", s.output)

    def test_nntp_names_the_configured_server_or_moves_news_when_asked(self):
        port = self.campus.ports["nntp"]
        same = self.opened(f"nntp://127.0.0.1:{port}/local.talk", "y")
        self.assertNotIn("Read news from", same.output)
        self.assertIn("\nlocal.talk (4 unread notes)\n", same.output)
        moved = self.opened(f"nntp://localhost:{port}/local.talk", "y", "y")
        self.assertIn(f"Read news from localhost:{port} instead of 127.0.0.1:{port} until WinMorlo ends? (y/n) y",
                      moved.output)
        self.assertIn("\nlocal.talk (4 unread notes)\n", moved.output)
        # The earlier sessions' QUIT may reach the log late; their GROUP came before they ended.
        self.logstart = self.log.size()
        kept = self.run_script("n", args=[f"nntp://localhost:{port}/local.talk"])
        self.assertIn(MAIN_MENU_TOP, kept.output)
        self.assertNotIn("Error!", kept.output)
        self.assertNotIn("GROUP local.talk", self.sent("nntp"))


class CommandLine(unittest.TestCase):
    def run_program(self, *args):
        return subprocess.run([binary(), *args], capture_output=True, text=True, timeout=30,
                              env=environment(), stdin=subprocess.DEVNULL)

    def test_help_lists_the_address_forms(self):
        run = self.run_program("--help")
        self.assertEqual(run.returncode, 0)
        self.assertIn("Usage: winmorlo [--tty] [--desktop] [URL]", run.stdout)
        for form in ("gopher://HOST[:PORT]/TSELECTOR", "ftp://[USER@]HOST[:PORT]/PATH", "news:GROUP",
                     "nntp://HOST[:PORT]/GROUP", "mailto:ADDRESS?subject="):
            self.assertIn(form, run.stdout)

    def test_one_address_at_a_time(self):
        run = self.run_program("--tty", "gopher://a/", "gopher://b/")
        self.assertEqual(run.returncode, 2)
        self.assertIn("one URL at a time", run.stderr)


if __name__ == "__main__":
    unittest.main()
