"""Drives the built `winmorlo --tty` against the demo campus, the way a user
would: a script fed on standard input (Session) or keys typed on a
pseudo-terminal (Terminal). CampusTest starts one campus, on free loopback
ports, for the tests of a class and stops it however they end.

The program is $WINMORLO (CMake sets it), else build/app/winmorlo. Every
tests/e2e/test_*.py is a CTest test of its own (label e2e), for example:

    from harness import CampusTest

    class Archive(CampusTest):
        def test_the_archive_lists_its_files(self):
            s = self.run_script("go ftp", "1")
            self.assertIn("readme.txt", s.output)
            self.wait_sent("QUIT", service="ftp")

A subclass with a setUp of its own calls super().setUp() first."""

import fcntl
import os
import pty
import re
import select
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

DATA = ROOT / "campus" / "data"
TIMEOUT = 60
# The campus data and the program's output are bytes; Latin-1 keeps every one.
ENCODING = "latin-1"

MAIN_MENU_TOP = (
    "Main Menu\n"
    "Welcome to Morlo, the campus information system of Morlo College.\n"
    "Choose an item below; Help explains how to find your way around.\n"
)


def binary():
    return os.path.abspath(os.environ.get("WINMORLO") or ROOT / "build" / "app" / "winmorlo")


def environment(extra=None):
    """The caller's environment without a display, so the terminal front end
    runs, and without the debug window."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DEBUGWIN")}
    env.update(extra or {})
    return env


_ROW = r"^(?:-->)? *(\d+)\. "


def row(output, name):
    """The number of the row whose text begins with name, in the menu shown
    last in output; rows move as items come and go, names stay."""
    found = re.findall(_ROW + re.escape(name), output, re.MULTILINE)
    if not found:
        raise AssertionError(f"no row {name!r} in:\n{output}")
    return int(found[-1])


class SentLog:
    """The campus's log of every line a client sent, as "service#connection line"."""

    def __init__(self, path):
        self.path = Path(path)

    def size(self):
        return self.path.stat().st_size if self.path.exists() else 0

    def text(self, since=0):
        if not self.path.exists():
            return ""
        with open(self.path, "rb") as log:
            log.seek(since)
            return log.read().decode(ENCODING)

    def lines(self, service=None, since=0):
        """The lines sent, in order, without their tags; only those to service when named."""
        out = []
        for entry in self.text(since).splitlines():
            tag, _, line = entry.partition(" ")
            if service is None or tag.split("#")[0] == service:
                out.append(line)
        return out

    def wait(self, line, service=None, since=0, timeout=5):
        """True once line has been logged: a server logs what it read after
        the client may already have ended."""
        deadline = time.monotonic() + timeout
        while line not in self.lines(service, since):
            if time.monotonic() > deadline:
                return False
            time.sleep(0.05)
        return True


class Workdir:
    """A fresh working directory pointing at the campus, removed by close()."""

    def __init__(self, ports, prefix, maildir=None):
        self.tmp = tempfile.TemporaryDirectory(prefix=prefix)
        self.dir = democampus.write_workdir(Path(self.tmp.name) / "work", ports, maildir=maildir)

    def file(self, name):
        return (self.dir / name).read_bytes()

    def text(self, name):
        return self.file(name).decode(ENCODING)

    def close(self):
        self.tmp.cleanup()


class Session(Workdir):
    """One run of `winmorlo --tty` (followed by args) fed lines on standard
    input; input ends after the last line, which quits the program."""

    def __init__(self, ports, lines, env=None, maildir=None, args=(), files=None):
        super().__init__(ports, "wme2e", maildir)
        # Working files a run before left behind (bookmarks, history).
        for name, data in (files or {}).items():
            (self.dir / name).write_bytes(data)
        script = "".join(line + "\n" for line in lines)
        run = subprocess.run([binary(), "--tty", *args], input=script.encode(ENCODING), cwd=self.dir,
                             capture_output=True, timeout=TIMEOUT, env=environment(env))
        self.status = run.returncode
        self.output = run.stdout.decode(ENCODING)
        self.errors = run.stderr.decode(ENCODING)

    def row(self, name):
        return row(self.output, name)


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


class Terminal(Workdir):
    """The program on a pseudo-terminal of 80 by 24, as a person would run it;
    through_script: started the way ./run starts it, by the campus script,
    which then runs a campus of its own in the same terminal."""

    def __init__(self, ports, through_script=False, env=None, maildir=None):
        super().__init__(ports, "wmpty", maildir)
        self.out = b""
        self.status = None
        argv = [binary(), "--tty"]
        if through_script:
            argv = [sys.executable, str(ROOT / "scripts" / "democampus.py"), str(self.dir), "--"] + argv
        env = environment({"TERM": "xterm", **(env or {})})
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(self.dir)
            os.execve(argv[0], argv, env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))

    def expect(self, text, timeout=15):
        """Reads until text has appeared after what earlier expects consumed;
        returns what was shown before it."""
        deadline = time.monotonic() + timeout
        while text.encode(ENCODING) not in self.out:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise AssertionError(f"{text!r} not shown; screen so far:\n{self.screen()}")
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                raise AssertionError(f"ended before {text!r}:\n{self.screen()}")
            self.out += chunk
        shown, _, self.out = self.out.partition(text.encode(ENCODING))
        return shown.decode(ENCODING)

    def screen(self):
        return self.out.decode(ENCODING)

    def send(self, keys):
        os.write(self.fd, keys.encode(ENCODING))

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

    def quit(self):
        """Types the quit command; the program's exit status."""
        self.send("quit\r")
        return self.wait()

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
        super().close()


class CampusTest(unittest.TestCase):
    """One demo campus for the tests of a class, with its log of what clients sent."""

    @classmethod
    def setUpClass(cls):
        logdir = tempfile.TemporaryDirectory(prefix="wmlog")
        cls.addClassCleanup(logdir.cleanup)
        cls.log = SentLog(Path(logdir.name) / "sent.log")
        cls.campus = democampus.Campus(log=cls.log.path)
        cls.campus.__enter__()
        cls.addClassCleanup(cls.campus.stop)
        cls._main_menu = None

    def setUp(self):
        # What this test's sessions sent is what the log gained from here on.
        self.logstart = self.log.size()

    def run_script(self, *lines, startup="public", env=None, args=(), mailpath=None, files=None):
        """Runs the program (with args after --tty) on lines (after the
        start-up form's answer, when startup is given) and checks it ended
        with status 0. The mail path is where the campus delivers, unless
        mailpath names another (a server's address)."""
        session = Session(self.campus.ports, ([startup] if startup else []) + list(lines), env,
                          mailpath or self.campus.maildir, args, files)
        self.addCleanup(session.close)
        self.assertEqual(session.status, 0, session.output + session.errors)
        return session

    def terminal(self, through_script=False, env=None):
        """The program on a pseudo-terminal, closed (killed if need be) after the test."""
        t = Terminal(self.campus.ports, through_script, env)
        self.addCleanup(t.close)
        return t

    def start_terminal(self):
        """A terminal gone public and waiting at the Main Menu's prompt."""
        t = self.terminal()
        t.expect("Login, Public, Config or Quit [Login]: ")
        t.send("p\r")
        # The Main Menu is longer than the terminal: its first screen ends at the prompt.
        t.expect("\nMain Menu\r\n")
        t.expect("\r\n> ")
        return t

    def main_menu_row(self, name):
        """The Main Menu's row number for name, read once per class from a public session."""
        cls = type(self)
        if cls._main_menu is None:
            cls._main_menu = self.run_script().output
        return row(cls._main_menu, name)

    def sent(self, service=None):
        """The lines this test's sessions sent to the campus (to service when named)."""
        return self.log.lines(service, self.logstart)

    def sent_text(self):
        """This test's part of the log, tags and all."""
        return self.log.text(self.logstart)

    def wait_sent(self, line, service=None, timeout=5):
        """Asserts that line reaches the campus's log; the program may end before the server logs it."""
        self.assertTrue(self.log.wait(line, service, self.logstart, timeout),
                        f"{line!r} never sent; sent:\n{self.sent_text()}")
