#!/usr/bin/env python3
"""Finding text in a document paged in the terminal: "/" and the text shows
the page from the next line that holds it, every match in reverse video;
"n" finds the same text again."""

import unittest

from harness import CampusTest

MARK = "\x1b[7m{}\x1b[27m"


class Find(CampusTest):
    def test_slash_finds_text_further_down_and_n_finds_it_again(self):
        t = self.start_terminal()
        t.send(f"{self.main_menu_row('Campus Newsletter, this week')}\r")
        t.expect("--More--(95%) ")
        # Letters match whatever their case; the match starts the page shown.
        t.send("/TORTOISE\r")
        page = t.expect("--Done-- ")
        self.assertIn(MARK.format("tortoise") + " are waiting at the porters' lodge.", page)
        self.assertNotIn("LOST AND FOUND", page)
        t.send("n\r")
        self.assertIn("Not found: TORTOISE", t.expect("--Done-- "))
        t.send("/the\r")
        page = t.expect("--Done-- ")
        self.assertIn(MARK.format("The") + " rowing eight beat Hollins College", page)
        self.assertEqual(t.quit(), 0)


if __name__ == "__main__":
    unittest.main()
