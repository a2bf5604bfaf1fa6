#!/usr/bin/env python3
"""Bookmarks and history in the terminal front end: rows of every family are
bookmarked from the Main Menu, and the next run opens each one again from
the bookmark list; the history lists what was opened, newest first."""

import unittest

from harness import CampusTest, row

# Main Menu rows, one of each family, what a session types after choosing
# one, and what opening it shows.
FAMILIES = [
    ("Campus Newsletter, this week", (), "THE MORLO WEEKLY NEWSLETTER"),
    ("The Library", (), "The Walpole Library"),
    ("Campus FTP Archive", (), "1. README"),
    ("UseNet News: local.talk", (), "Welcome to local.talk"),
    ("Incoming Mail", (), "Error! No mail messages"),
    ("Bellvar: public topics", ("guest", "guest123"), "Bellvar: public topics"),
]


class Bookmarks(CampusTest):
    def test_rows_of_every_family_are_bookmarked_and_open_again_after_a_restart(self):
        first = self.run_script(*[f"bookmark {self.main_menu_row(name)}" for name, _, _ in FAMILIES])
        marks = first.text("bookmarks.CNF")
        lines = [line for line in marks.splitlines() if line and not line.startswith("#")]
        self.assertEqual([line.split("\t")[0][1:] for line in lines], [name for name, _, _ in FAMILIES])
        self.assertTrue(all(line.count("\t") >= 1 for line in lines), marks)

        for number, (name, typed, shown) in enumerate(FAMILIES, start=1):
            with self.subTest(name):
                again = self.run_script("bookmarks", str(number), *typed,
                                        files={"bookmarks.CNF": marks.encode("latin-1")})
                listed = again.output[again.output.index("\nBookmarks\n"):]
                self.assertEqual(row(listed, name), number)
                self.assertIn(shown, listed)
                if not shown.startswith("Error!"):
                    self.assertNotIn("Error!", listed)

    def test_a_broken_line_is_skipped_with_a_message_and_kept(self):
        marks = b"1The Library\t/library/\t\t0\nnot a bookmark\n"
        s = self.run_script("bookmarks", files={"bookmarks.CNF": marks})
        self.assertIn("line 2: not a bookmark", s.output)
        self.assertIn("1. The Library", s.output)
        self.assertEqual(s.file("bookmarks.CNF"), marks)

    def test_the_main_menu_row_opens_the_list_and_history_lists_places_newest_first(self):
        s = self.run_script(str(self.main_menu_row("The Library")), "up", str(self.main_menu_row("Your Bookmarks")),
                            "history")
        self.assertIn("No bookmarks yet", s.output)
        shown = s.output[s.output.rindex("\nHistory\n"):]
        self.assertLess(shown.index("Your Bookmarks"), shown.index("Main Menu"))
        self.assertLess(shown.index("Main Menu"), shown.index("The Library"))
        self.assertIn("History", s.output)
        again = self.run_script("history", "3", files={"history.CNF": s.file("history.CNF")})
        self.assertIn("The Library\n", again.output[again.output.rindex("\nHistory\n"):])


if __name__ == "__main__":
    unittest.main()
