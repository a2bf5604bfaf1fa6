#!/usr/bin/env python3
"""Web links and telnet items in the terminal front end: choosing one prints
the address or the command and leads back to the menu; nothing is started,
whatever programs are on PATH."""

import os
import tempfile
import unittest
from pathlib import Path

from harness import CampusTest, row


class Desktop(CampusTest):
    def test_a_web_link_shows_its_address_and_a_telnet_item_its_command(self):
        with tempfile.TemporaryDirectory(prefix="wmbin") as bin:
            # Openers that would leave a mark if the terminal front end ever started one.
            for name in ("xdg-open", "x-terminal-emulator", "telnet"):
                program = Path(bin) / name
                program.write_text(f"#!/bin/sh\ntouch {bin}/{name}.ran\n")
                program.chmod(0o755)
            library = self.main_menu_row("The Library")
            first = self.run_script(str(library), env={"PATH": bin + os.pathsep + os.environ["PATH"]})
            s = self.run_script(str(library), str(row(first.output, "Library catalogue terminal")),
                                str(row(first.output, "The library on the web")),
                                env={"PATH": bin + os.pathsep + os.environ["PATH"]})
            self.assertIn("\nTelnet session to 127.0.0.1: telnet 127.0.0.1 23\n", s.output)
            self.assertIn("\nWeb address: https://library.morlo.example/\n", s.output)
            self.assertNotIn("Error!", s.output)
            # Back on the library's menu after each.
            self.assertEqual(s.output.count("\nThe Walpole Library\n"), 3)
            self.assertEqual(sorted(p.name for p in Path(bin).glob("*.ran")), [])


if __name__ == "__main__":
    unittest.main()
