#!/usr/bin/env python3
"""Old Gopher text in the terminal front end: a menu and documents in Latin-1
and in the PC's code page 437 are shown in UTF-8; a saved file keeps the
bytes as the server sent them."""

import unittest

from harness import DATA, CampusTest, row

OLD = DATA / "gopher" / "old"


def shown(text):
    """text as the harness reads UTF-8 output (its bytes as Latin-1)."""
    return text.encode("utf-8").decode("latin-1")


class Charsets(CampusTest):
    def test_latin1_and_pc_text_show_in_utf8_and_save_as_they_came(self):
        files = self.main_menu_row("Documents and Files")
        first = self.run_script(str(files))
        hole = row(first.output, "An old hole")
        cases = [
            ("Notice", "Café crème, naïve über £5\n", "notice.txt"),
            ("PC banner", "╔════╗\n║ Hi ║\n╚════╝\nGrüße\n", "banner.txt"),
        ]
        for number, (name, text, file) in enumerate(cases, start=1):
            with self.subTest(name):
                s = self.run_script(str(files), str(hole), str(number), "save", "kept.txt")
                self.assertIn(shown("Un vieux trou: café et crêpe\n"), s.output)
                self.assertIn(shown(" 1. Notice: café crème\n"), s.output)
                self.assertIn(shown(text), s.output)
                self.assertEqual(s.file("kept.txt"), (OLD / file).read_bytes())


if __name__ == "__main__":
    unittest.main()
