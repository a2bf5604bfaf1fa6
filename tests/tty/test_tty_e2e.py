"""The built `winmorlo --tty` driven by scripts on standard input against the
demo campus, started once on free loopback ports and stopped however the
tests end. Usage: test_tty_e2e.py PATH-TO-WINMORLO [unittest options]"""

import fcntl
import os
import pty
import re
import select
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time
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


class WithCampus(unittest.TestCase):
    """One campus for the tests of a class, stopped however they end."""

    @classmethod
    def setUpClass(cls):
        cls.campus = democampus.Campus()
        cls.campus.__enter__()
        cls.addClassCleanup(cls.campus.stop)


class TerminalFrontEnd(WithCampus):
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
        self.assertRegex(s.out, r"\n +\d+\. Morlo Online Help\.\.\.\n")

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
        self.assertRegex(s.out[library:], r"\nCampus News\n-->  1\. Campus Newsletter, this week\n(.*\n)*"
                                          r"     4\. Building works on the quadrangle\n(.*\n)*$")
        self.assertIn("\nCampus News\n", s.out[library:])

    def test_the_login_form_takes_name_and_password_without_showing_it(self):
        s = self.run_script("login\ndemo\nmorlo\n")
        self.assertIn("Login Name: [DOS_User] demo\n  Password: \n", s.out)
        self.assertNotIn("morlo\n", s.out)
        self.assertIn(MAIN_MENU_TOP, s.out)

    def test_the_hosts_dialog_changes_where_the_main_menu_comes_from(self):
        fields = ["", "", "/news/"] + [""] * 13
        s = self.run_script("config\nhosts\n" + "".join(f + "\n" for f in fields) + "ok\npublic\n")
        self.assertIn("Morlo Hosts\nInitial Host: [127.0.0.1] \n", s.out)
        self.assertIn("Initial Path: [/] /news/\n", s.out)
        self.assertIn("\nMain Menu\nCampus News\n-->  1. Campus Newsletter, this week\n", s.out)

    def test_quit_at_the_start_up_form_ends_at_once(self):
        s = self.run_script("quit\n")
        self.assertNotIn("Main Menu", s.out)

    def test_end_of_input_in_a_dialog_cancels_it_and_quits(self):
        s = self.run_script("p\ngo\n")
        self.assertIn("\nDestination: \n", s.out)
        self.assertEqual(s.out.count("Main Menu"), 1, s.out)


def descendants(pid):
    """Every process below pid, from /proc, deepest last."""
    found = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as children:
                for child in children.read().split():
                    found += [int(child)] + descendants(int(child))
    except OSError:
        pass
    return found


class Terminal:
    """The binary on a pseudo-terminal of 80 by 24, as a person would run it;
    through_script: started the way ./run starts it, by the campus script,
    which then runs a campus of its own in the same terminal."""

    def __init__(self, ports, through_script=False):
        self.tmp = tempfile.TemporaryDirectory(prefix="wmpty")
        self.workdir = democampus.write_workdir(Path(self.tmp.name) / "work", ports)
        self.out = b""
        self.status = None
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DEBUGWIN")}
        env["TERM"] = "xterm"
        argv = [BINARY, "--tty"]
        if through_script:
            argv = [sys.executable, str(ROOT / "scripts" / "democampus.py"), str(self.workdir), "--"] + argv
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(self.workdir)
            os.execve(argv[0], argv, env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))

    def expect(self, text, timeout=15):
        """Reads until text has appeared after what earlier expects consumed."""
        deadline = time.monotonic() + timeout
        while text.encode() not in self.out:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise AssertionError(f"{text!r} not shown; screen so far:\n{self.out.decode(errors='replace')}")
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                raise AssertionError(f"ended before {text!r}:\n{self.out.decode(errors='replace')}")
            self.out += chunk
        shown, _, self.out = self.out.partition(text.encode())
        return shown.decode(errors="replace")

    def send(self, keys):
        os.write(self.fd, keys.encode())

    def wait(self, timeout=15):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
                return self.status
            try:
                if select.select([self.fd], [], [], 0.1)[0]:
                    self.out += os.read(self.fd, 4096)
            except OSError:
                time.sleep(0.05)
        raise AssertionError("the program did not end")

    def close(self):
        if self.status is None:
            # A campus the script started lives in a session of its own.
            for pid in [self.pid] + descendants(self.pid):
                try:
                    os.kill(pid, 9)
                except OSError:
                    pass
            try:
                os.waitpid(self.pid, 0)
            except OSError:
                pass
        os.close(self.fd)
        self.tmp.cleanup()


class OnATerminal(WithCampus):
    def start(self):
        t = Terminal(self.campus.ports)
        self.addCleanup(t.close)
        t.expect("Login, Public, Config or Quit [Login]: ")
        t.send("p\r")
        menu = t.expect(". Morlo Online Help...")
        # The Help row moves down as families add items above it.
        self.helprow = re.search(r"(\d+)$", menu).group(1)
        t.expect("\r\n> ")
        return t

    def test_documents_are_paged_and_keys_turn_the_pages(self):
        t = self.start()
        t.send("3\r")
        first = t.expect("--More--(")
        self.assertIn("THE MORLO WEEKLY NEWSLETTER", first)
        self.assertNotIn("boards provided", first)
        # One key, no Enter: the space bar shows the rest.
        t.send(" ")
        rest = t.expect("--Done-- ")
        self.assertIn("boards provided.", rest)
        t.send("q\r")
        menu = t.expect("\r\n> ")
        self.assertIn("-->  3. Campus Newsletter, this week", menu)
        t.send("quit\r")
        self.assertEqual(t.wait(), 0)

    def test_ctrl_c_cancels_a_dialog_and_does_nothing_at_the_prompt(self):
        t = self.start()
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
                t = self.start()
                t.send("3\r")
                t.expect(more)
                t.send(keys)
                shown = t.expect(prompt)
                self.assertTrue(shown.startswith(before), repr(shown))
                self.assertEqual("boards provided" in shown, rest, repr(shown))
                if not rest:
                    self.assertEqual(shown, before)
                t.send("quit\r")
                self.assertEqual(t.wait(), 0)

    def test_keys_typed_together_at_the_more_prompt_are_each_a_key(self):
        t = self.start()
        t.send("3\r")
        t.expect("--More--(95%) ")
        # Space then Ctrl+P in one burst: the rest, then the first page again.
        t.send(" \x10")
        self.assertIn("boards provided", t.expect("--Done-- "))
        self.assertIn("THE MORLO WEEKLY NEWSLETTER", t.expect("--More--(95%) "))
        # Two spaces at once: the second one at --Done-- turns nothing and waits for no Enter.
        t.send("  ")
        t.expect("--Done-- ")
        self.assertEqual(t.expect("--Done-- "), "\r\x1b[K")
        t.send("quit\r")
        self.assertEqual(t.wait(), 0)

    def test_ctrl_d_at_the_more_prompt_ends_the_program(self):
        t = self.start()
        t.send("3\r")
        t.expect("--More--(")
        t.send("\x04")
        self.assertEqual(t.wait(), 0)

    def test_left_arrow_at_the_more_prompt_goes_back_to_the_menu(self):
        t = self.start()
        t.send("3\r")
        t.expect("--More--(")
        t.send("\x1b[D")
        menu = t.expect("\r\n> ")
        self.assertIn("-->  3. Campus Newsletter, this week", menu)
        t.send("quit\r")
        self.assertEqual(t.wait(), 0)

    def test_long_lines_break_between_words(self):
        t = self.start()
        t.send(self.helprow + "\r")
        t.expect("\r\n> ")
        t.send("info\r")
        shown = t.expect("--Done-- ")
        lines = shown.split("\r\n")
        self.assertTrue(all(len(line) <= 80 for line in lines), shown)
        self.assertIn("hundreds", shown)
        self.assertFalse(any(line.startswith(" of locations") or line.endswith(" di") for line in lines), shown)
        t.send("quit\r")
        self.assertEqual(t.wait(), 0)

    def test_ctrl_c_leaves_the_campus_that_the_script_started_running(self):
        t = Terminal(self.campus.ports, through_script=True)
        self.addCleanup(t.close)
        t.expect("Login, Public, Config or Quit [Login]: ")
        t.send("p\r")
        t.expect(". Morlo Online Help...")
        t.expect("\r\n> ")
        t.send("\x03")
        t.expect("\r\n> ")
        t.send("2\r")
        shown = t.expect("\r\n> ")
        self.assertIn("-->  1. Campus Newsletter, this week", shown)
        t.send("quit\r")
        self.assertEqual(t.wait(), 0)

    def test_ctrl_c_during_an_operation_ends_it(self):
        # A server that takes the connection and never answers.
        with socket.socket() as silent:
            silent.bind(("127.0.0.1", 0))
            silent.listen(1)
            t = self.start()
            t.send("gopher\r")
            t.expect("Gopher Host: ")
            t.send(f"127.0.0.1 {silent.getsockname()[1]}\r")
            t.expect("(Ctrl+C cancels)")
            t.send("\x03")
            shown = t.expect("\r\n> ")
            self.assertIn("Error! Retrieval aborted by user.", shown)
            t.send("2\r")
            self.assertIn("-->  1. Campus Newsletter, this week", t.expect("\r\n> "))
            t.send("quit\r")
            self.assertEqual(t.wait(), 0)

    def test_hanging_up_stops_the_campus_that_the_script_started(self):
        t = Terminal(self.campus.ports, through_script=True)
        self.addCleanup(t.close)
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
                t = Terminal(self.campus.ports)
                self.addCleanup(t.close)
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
        t = self.start()
        t.send("3\r")
        t.expect("--More--(")
        t.send("save\r")
        t.expect("File Save As [./newslett.txt]: ")
        t.send("\x1b\r")
        t.expect("--More--(")
        t.send("quit\r")
        self.assertEqual(t.wait(), 0)
        self.assertFalse((t.workdir / "newslett.txt").exists())


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
