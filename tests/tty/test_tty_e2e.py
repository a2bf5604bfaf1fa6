"""The built `winmorlo --tty` driven by scripts on standard input against the
demo campus, started once on free loopback ports and stopped however the
tests end. Usage: test_tty_e2e.py PATH-TO-WINMORLO [unittest options]"""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
import democampus  # noqa: E402

BINARY = None
NEWSLETTER = (ROOT / "campus" / "data" / "gopher" / "news" / "newsletter.txt").read_text()
TIMEOUT = 60

MAIN_MENU_TOP = (
    "Main Menu\n"
    "Welcome to Morlo, the campus information system of Morlo College.\n"
    "Choose an item below; Help explains how to find your way around.\n"
)


class Session:
    """One run of the binary in a fresh working directory pointing at the campus."""

    def __init__(self, ports, script, env=None):
        self.tmp = tempfile.TemporaryDirectory(prefix="wmtty")
        self.workdir = democampus.write_workdir(Path(self.tmp.name) / "work", ports)
        run_env = dict(os.environ)
        run_env.pop("DISPLAY", None)
        run_env.pop("WAYLAND_DISPLAY", None)
        run_env.pop("DEBUGWIN", None)
        run_env.update(env or {})
        proc = subprocess.run([BINARY, "--tty"], input=script.encode(), cwd=self.workdir,
                              capture_output=True, timeout=TIMEOUT, env=run_env)
        self.status = proc.returncode
        self.out = proc.stdout.decode(errors="replace")
        self.err = proc.stderr.decode(errors="replace")

    def file(self, name):
        return (self.workdir / name).read_text()

    def close(self):
        self.tmp.cleanup()


class TerminalFrontEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.campus = democampus.Campus()
        cls.campus.__enter__()
        cls.addClassCleanup(cls.campus.stop)

    def run_script(self, script):
        session = Session(self.campus.ports, script)
        self.addCleanup(session.close)
        # Every script ends with its input, which quits with status 0.
        self.assertEqual(session.status, 0, session.out + session.err)
        return session

    def test_main_menu_appears_with_the_pointer_on_its_first_row(self):
        s = self.run_script("public\n")
        self.assertTrue(s.out.startswith("Startup\nWelcome to Morlo!\n"
                                         "Login, Public, Config or Quit [Login]: public\n\n"
                                         + MAIN_MENU_TOP), s.out)
        self.assertIn("\n-->  1. About Morlo College...\n     2. Campus News...\n", s.out)
        self.assertIn("\n    10. Morlo Online Help...\n", s.out)

    def test_a_number_opens_its_row_and_up_goes_back(self):
        s = self.run_script("p\n2\n3\nup\n")
        news = s.out.index("\nCampus News\n")
        dining = s.out.index("Dining Hall", s.out.index("-->", news + 1) + 1)
        self.assertIn("\n-->  1. Campus Newsletter, this week\n", s.out[news:])
        # Back in the news menu, the pointer stays on the row that was chosen.
        self.assertIn("\n-->  3. Dining Hall menu for the week\n", s.out[dining:])

    def test_a_text_document_is_printed_whole_and_save_appends_it_to_a_file(self):
        s = self.run_script("p\n3\nsave\nweekly.txt\n")
        self.assertIn(NEWSLETTER.rstrip("\n") + "\n", s.out)
        self.assertIn("File Save As [./newslett.txt]: weekly.txt\n", s.out)
        self.assertEqual(s.file("weekly.txt"), NEWSLETTER)

    def test_question_mark_shows_the_short_help(self):
        s = self.run_script("p\n?\n")
        self.assertIn("\nMorlo Short Help -- Using Menus Help\n", s.out)
        self.assertIn('  The "-->" pointer represents the current menu option.', s.out)

    def test_the_phone_book_form_is_answered_line_by_line(self):
        s = self.run_script("p\n5\nada\n\n\n\n")
        self.assertIn("Please enter search critera for phone book lookup\n   Name: ada\n", s.out)
        self.assertIn("      name: Ada Lovelace\n", s.out)
        self.assertIn("     phone: 555-0142\n", s.out)

    def test_errors_are_one_line_and_leave_the_user_where_they_were(self):
        s = self.run_script("p\nfrobnicate\ngo nowhere\n42\n")
        self.assertIn('\nError! Unknown command "frobnicate"; type ? for help.\n', s.out)
        self.assertIn('\nError! Could not retrieve menu -No destination called "nowhere" is known here\n',
                      s.out)
        self.assertIn("\nError! There is no row 42.\n", s.out)
        self.assertEqual(s.out.count(MAIN_MENU_TOP), 1, s.out)

    def test_go_opens_a_window_that_up_closes_again(self):
        s = self.run_script("p\n2\ngo library\nup\n")
        library = s.out.index("\nGo -- library\n")
        self.assertIn("\n-->  1. Library opening hours\n", s.out[library:])
        # Closed again, the news window it was opened from is shown once more.
        self.assertTrue(s.out.endswith("\n     4. Building works on the quadrangle\n"), s.out)
        self.assertIn("\nCampus News\n", s.out[library:])

    def test_quit_at_the_start_up_form_ends_at_once(self):
        s = self.run_script("quit\n")
        self.assertNotIn("Main Menu", s.out)

    def test_end_of_input_in_a_dialog_cancels_it_and_quits(self):
        s = self.run_script("p\ngo\n")
        self.assertIn("\nDestination: \n", s.out)
        self.assertEqual(s.out.count("Main Menu"), 1, s.out)


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
