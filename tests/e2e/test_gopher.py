#!/usr/bin/env python3
"""WinMorlo as a user drives it: the line-mode front end, fed a script on
standard input, against the demo campus on free loopback ports."""

import unittest

from harness import DATA, CampusTest

GOPHER = DATA / "gopher"


class EndToEnd(CampusTest):
    def test_main_menu_with_its_pointer(self):
        s = self.run_script()
        self.assertIn("\nMain Menu\n", s.output)
        self.assertIn("Welcome to Morlo, the campus information system of Morlo College.", s.output)
        self.assertIn("-->  1. About Morlo College...\n", s.output)
        # The families' items stand between the campus rows and Help, so its number varies.
        self.assertRegex(s.output, r"\n +\d+\. Morlo Online Help\.\.\.\n")
        self.assertNotIn("Error!", s.output)

    def test_a_row_found_by_its_name_opens(self):
        help = self.run_script(str(self.main_menu_row("Morlo Online Help")))
        self.assertIn("\nMorlo Online Help\n", help.output)
        self.assertIn("1/doc/usersman.curses", self.sent())

    def test_text_and_binary_are_saved_byte_exact(self):
        s = self.run_script("8", "1", "up", "save", "saved.txt", "3", "save", "saved.bin")
        self.assertIn("\n.plan\n", s.output)
        self.assertIn("\n.\nand a line of two dots, for the curious:\n..\n", s.output)
        self.assertEqual(s.file("saved.txt"), (GOPHER / "files" / "dotfiles.txt").read_bytes())
        self.assertIn("File Save As [./timetabl.bin]: ", s.output)
        self.assertEqual(s.file("saved.bin"), (GOPHER / "files" / "timetable.bin").read_bytes())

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
        self.assertIn("/search\topening hours", self.sent_text())

    def test_query_item_answers_with_its_form(self):
        s = self.run_script("7", "Ada Lovelace", "B", "")
        self.assertIn("The Library has three study rooms, A, B and C, for up to six people.", s.output)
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
        self.assertIn("alibrary", self.sent_text())
        self.assertIn("1/doc/usersman.curses", self.sent_text())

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


if __name__ == "__main__":
    unittest.main()
