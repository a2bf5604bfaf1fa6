"""The terminal front end as a person meets it: scripts on standard input,
and keys typed on a pseudo-terminal, against the demo campus."""

import os
import signal
import socket
import termios
import time
import unittest

from harness import DATA, MAIN_MENU_TOP, CampusTest, descendants

NEWSLETTER = (DATA / "gopher" / "news" / "newsletter.txt").read_text()


class TerminalFrontEnd(CampusTest):
    def test_main_menu_appears_with_the_pointer_on_its_first_row(self):
        s = self.run_script()
        self.assertTrue(s.output.startswith("Startup\nWelcome to Morlo!\n"
                                            "Login, Public, Config or Quit [Login]: public\n\n"
                                            + MAIN_MENU_TOP), s.output)
        self.assertIn("\n-->  1. About Morlo College...\n     2. Campus News...\n", s.output)
        self.assertRegex(s.output, r"\n +\d+\. Morlo Online Help\.\.\.\n")

    def test_a_number_opens_its_row_and_up_goes_back(self):
        s = self.run_script("2", "3", "up")
        news = s.output.index("\nCampus News\n")
        dining = s.output.index("Dining Hall", s.output.index("-->", news + 1) + 1)
        self.assertIn("\n-->  1. Campus Newsletter, this week\n", s.output[news:])
        # Back in the news menu, the pointer stays on the row that was chosen.
        self.assertIn("\n-->  3. Dining Hall menu for the week\n", s.output[dining:])

    def test_a_text_document_is_printed_whole_and_save_appends_it_to_a_file(self):
        s = self.run_script("3", "save", "weekly.txt")
        self.assertIn(NEWSLETTER.rstrip("\n") + "\n", s.output)
        self.assertIn("File Save As [./newslett.txt]: weekly.txt\n", s.output)
        self.assertEqual(s.text("weekly.txt"), NEWSLETTER)

    def test_question_mark_shows_the_short_help(self):
        s = self.run_script("?")
        self.assertIn("\nMorlo Short Help -- Using Menus Help\n", s.output)
        self.assertIn('  The "-->" pointer represents the current menu option.', s.output)

    def test_the_phone_book_form_is_answered_line_by_line(self):
        s = self.run_script("5", "ada", "", "", "")
        self.assertIn("Please enter search critera for phone book lookup\n   Name: ada\n", s.output)
        self.assertIn("      name: Ada Lovelace\n", s.output)
        self.assertIn("     phone: 555-0142\n", s.output)

    def test_errors_are_one_line_and_leave_the_user_where_they_were(self):
        s = self.run_script("frobnicate", "go nowhere", "42")
        self.assertIn('\nError! Unknown command "frobnicate"; type ? for help.\n', s.output)
        self.assertIn('\nError! Could not retrieve menu -No destination called "nowhere" is known here\n',
                      s.output)
        self.assertIn("\nError! There is no row 42.\n", s.output)
        self.assertEqual(s.output.count(MAIN_MENU_TOP), 1, s.output)

    def test_go_opens_a_window_that_up_closes_again(self):
        s = self.run_script("2", "go library", "up")
        library = s.output.index("\nGo -- library\n")
        self.assertIn("\n-->  1. Library opening hours\n", s.output[library:])
        # Closed again, the news window it was opened from is shown once more.
        self.assertRegex(s.output[library:], r"\nCampus News\n-->  1\. Campus Newsletter, this week\n(.*\n)*"
                                             r"     4\. Building works on the quadrangle\n(.*\n)*$")

    def test_the_login_form_takes_name_and_password_without_showing_it(self):
        s = self.run_script("demo", "morlo", startup="login")
        self.assertIn("Login Name: [DOS_User] demo\n  Password: \n", s.output)
        self.assertNotIn("morlo\n", s.output)
        self.assertIn(MAIN_MENU_TOP, s.output)

    def test_the_hosts_dialog_changes_where_the_main_menu_comes_from(self):
        fields = ["", "", "/news/"] + [""] * 13
        s = self.run_script("hosts", *fields, "ok", "public", startup="config")
        self.assertIn("Morlo Hosts\nInitial Host: [127.0.0.1] \n", s.output)
        self.assertIn("Initial Path: [/] /news/\n", s.output)
        self.assertIn("\nMain Menu\nCampus News\n-->  1. Campus Newsletter, this week\n", s.output)

    def test_quit_at_the_start_up_form_ends_at_once(self):
        s = self.run_script(startup="quit")
        self.assertNotIn("Main Menu", s.output)

    def test_end_of_input_in_a_dialog_cancels_it_and_quits(self):
        s = self.run_script("go")
        self.assertIn("\nDestination: \n", s.output)
        self.assertEqual(s.output.count("Main Menu"), 1, s.output)


class OnATerminal(CampusTest):
    def newsletter(self):
        """A terminal at the newsletter's first --More-- prompt, and what it showed before.
        It is opened from Campus News, a menu short enough to come back to on one screen."""
        t = self.start_terminal()
        t.send("2\r")
        t.expect("\r\n> ")
        t.send("1\r")
        return t, t.expect("--More--(95%) ")

    def test_documents_are_paged_and_keys_turn_the_pages(self):
        t, first = self.newsletter()
        self.assertIn("THE MORLO WEEKLY NEWSLETTER", first)
        self.assertNotIn("boards provided", first)
        # One key, no Enter: the space bar shows the rest.
        t.send(" ")
        rest = t.expect("--Done-- ")
        self.assertIn("boards provided.", rest)
        t.send("q\r")
        menu = t.expect("\r\n> ")
        self.assertIn("-->  1. Campus Newsletter, this week", menu)
        self.assertEqual(t.quit(), 0)

    def test_ctrl_c_cancels_a_dialog_and_does_nothing_at_the_prompt(self):
        t = self.start_terminal()
        t.send("\x03")
        t.expect("\r\n> ")
        t.send("go\r")
        t.expect("Destination: ")
        t.send("\x03")
        t.expect("Go command aborted")
        t.expect("\r\n> ")
        t.send("\x04")
        self.assertEqual(t.wait(), 0)

    def test_keys_at_the_more_prompt(self):
        more = "--More--(95%) "
        done = "--Done-- "
        cases = [
            # (what, keys, the next prompt, what shows before it, whether the rest is shown)
            ("space", " ", done, "\r\x1b[K", True),
            ("Ctrl+N", "\x0e", done, "\r\x1b[K", True),
            ("down arrow", "\x1b[B", done, "\r\x1b[K", True),
            ("right arrow, application mode", "\x1bOC", done, "\r\x1b[K", True),
            ("Esc skips the rest", "\x1b", done, "\r\x1b[K", False),
            ("Ctrl+C asks again one line down", "\x03", more, "\r\n", False),
        ]
        for what, keys, prompt, before, rest in cases:
            with self.subTest(what):
                t, _ = self.newsletter()
                t.send(keys)
                shown = t.expect(prompt)
                self.assertTrue(shown.startswith(before), repr(shown))
                self.assertEqual("boards provided" in shown, rest, repr(shown))
                if not rest:
                    self.assertEqual(shown, before)
                self.assertEqual(t.quit(), 0)

    def test_keys_typed_together_at_the_more_prompt_are_each_a_key(self):
        t, _ = self.newsletter()
        # Space then Ctrl+P in one burst: the rest, then the first page again.
        t.send(" \x10")
        self.assertIn("boards provided", t.expect("--Done-- "))
        self.assertIn("THE MORLO WEEKLY NEWSLETTER", t.expect("--More--(95%) "))
        # Two spaces at once: the second one at --Done-- turns nothing and waits for no Enter.
        t.send("  ")
        t.expect("--Done-- ")
        self.assertEqual(t.expect("--Done-- "), "\r\x1b[K")
        self.assertEqual(t.quit(), 0)

    def test_ctrl_d_at_the_more_prompt_ends_the_program(self):
        t, _ = self.newsletter()
        t.send("\x04")
        self.assertEqual(t.wait(), 0)

    def test_left_arrow_at_the_more_prompt_goes_back_to_the_menu(self):
        t, _ = self.newsletter()
        t.send("\x1b[D")
        menu = t.expect("\r\n> ")
        self.assertIn("-->  1. Campus Newsletter, this week", menu)
        self.assertEqual(t.quit(), 0)

    def test_long_lines_break_between_words(self):
        t = self.start_terminal()
        t.send("help\r")
        t.expect("\r\n> ")
        t.send("info\r")
        shown = t.expect("--Done-- ")
        lines = shown.split("\r\n")
        self.assertTrue(all(len(line) <= 80 for line in lines), shown)
        self.assertIn("hundreds", shown)
        self.assertFalse(any(line.startswith(" of locations") or line.endswith(" di") for line in lines), shown)
        self.assertEqual(t.quit(), 0)

    def test_ctrl_c_leaves_the_campus_that_the_script_started_running(self):
        t = self.terminal(through_script=True)
        t.expect("Login, Public, Config or Quit [Login]: ")
        t.send("p\r")
        # The Main Menu is longer than the terminal: its first screen ends at the prompt.
        t.expect("\nMain Menu\r\n")
        t.expect("\r\n> ")
        t.send("\x03")
        t.expect("\r\n> ")
        t.send("2\r")
        shown = t.expect("\r\n> ")
        self.assertIn("-->  1. Campus Newsletter, this week", shown)
        self.assertEqual(t.quit(), 0)

    def test_ctrl_c_during_an_operation_ends_it(self):
        # A server that takes the connection and never answers.
        with socket.socket() as silent:
            silent.bind(("127.0.0.1", 0))
            silent.listen(1)
            t = self.start_terminal()
            t.send("gopher\r")
            t.expect("Gopher Host: ")
            t.send(f"127.0.0.1 {silent.getsockname()[1]}\r")
            t.expect("(Ctrl+C cancels)")
            t.send("\x03")
            shown = t.expect("\r\n> ")
            self.assertIn("Error! Retrieval aborted by user.", shown)
            t.send("2\r")
            self.assertIn("-->  1. Campus Newsletter, this week", t.expect("\r\n> "))
            self.assertEqual(t.quit(), 0)

    def test_hanging_up_stops_the_campus_that_the_script_started(self):
        t = self.terminal(through_script=True)
        t.expect("Login, Public, Config or Quit [Login]: ")
        started = descendants(t.pid)
        self.addCleanup(lambda: [os.kill(pid, 9) for pid in started if os.path.exists(f"/proc/{pid}")])
        self.assertEqual(len(started), 2, started)
        # A closed terminal hangs up the processes in front of it.
        os.killpg(t.pid, signal.SIGHUP)
        self.assertEqual(t.wait(), 128 + signal.SIGHUP)
        self.assertEqual([pid for pid in started if os.path.exists(f"/proc/{pid}")], [])

    def test_a_signal_at_a_prompt_without_echo_leaves_the_terminal_as_it_was(self):
        cases = [
            # (prompt, what to type and wait for to reach it)
            ("More prompt", [("p\r", "\r\n> "), ("3\r", "--More--(")]),
            ("password", [("login\r", "Login Name: "), ("demo\r", "Password: ")]),
        ]
        for what, steps in cases:
            with self.subTest(what):
                t = self.terminal()
                t.expect("Login, Public, Config or Quit [Login]: ")
                before = termios.tcgetattr(t.fd)
                for keys, shown in steps:
                    t.send(keys)
                    t.expect(shown)
                time.sleep(0.1)
                self.assertFalse(termios.tcgetattr(t.fd)[3] & termios.ECHO)
                os.kill(t.pid, signal.SIGTERM)
                self.assertEqual(t.wait(), -signal.SIGTERM)
                self.assertEqual(termios.tcgetattr(t.fd)[3], before[3])

    def test_escape_then_enter_cancels_a_dialog(self):
        t, _ = self.newsletter()
        t.send("save\r")
        t.expect("File Save As [./newslett.txt]: ")
        t.send("\x1b\r")
        t.expect("--More--(")
        self.assertEqual(t.quit(), 0)
        self.assertFalse((t.dir / "newslett.txt").exists())


if __name__ == "__main__":
    unittest.main()
