#!/usr/bin/env python3
"""`cmake --install` puts the program, its desktop entry, its icon and its
manual page where desktops look; registered as the README says, the entry
makes `xdg-open gopher://...` hand the address to WinMorlo.

The build directory is $WINMORLO_BUILD (CMake sets it), else build/."""

import configparser
import hashlib
import os
import re
import signal
import socket
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("WINMORLO_BUILD") or ROOT / "build")
SCHEMES = ("gopher", "ftp", "news", "nntp", "mailto")


class Prefix(unittest.TestCase):
    """The program installed into a temporary prefix, once per class."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="wminstall")
        cls.addClassCleanup(cls.tmp.cleanup)
        cls.prefix = Path(cls.tmp.name) / "prefix"
        subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(cls.prefix)],
                       check=True, capture_output=True)
        cls.share = cls.prefix / "share"
        cls.desktop = cls.share / "applications" / "winmorlo.desktop"


class Installed(Prefix):
    def entry(self):
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(self.desktop)
        return parser["Desktop Entry"]

    def test_the_usual_places(self):
        for path in ("bin/winmorlo", "share/applications/winmorlo.desktop",
                     "share/icons/hicolor/scalable/apps/winmorlo.svg", "share/man/man1/winmorlo.1"):
            self.assertTrue((self.prefix / path).is_file(), path)
        run = subprocess.run([self.prefix / "bin" / "winmorlo", "--version"], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0)
        self.assertRegex(run.stdout, r"^winmorlo \d+\.\d+\.\d+\n$")
        self.assertEqual((self.share / "icons/hicolor/scalable/apps/winmorlo.svg").read_bytes(),
                         (ROOT / "winui" / "icons" / "morlo.svg").read_bytes())

    def test_the_desktop_entry_is_valid_and_handles_the_address_kinds(self):
        run = subprocess.run(["desktop-file-validate", str(self.desktop)], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(run.stdout, "", "no warnings either")
        entry = self.entry()
        self.assertEqual(entry["Exec"], "winmorlo --desktop %u")
        self.assertEqual(entry["Icon"], "winmorlo")
        self.assertEqual(entry["MimeType"].rstrip(";").split(";"),
                         [f"x-scheme-handler/{s}" for s in SCHEMES])

    def test_the_manual_page_renders_and_lists_what_help_does(self):
        page = self.share / "man" / "man1" / "winmorlo.1"
        check = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z", str(page)], capture_output=True, text=True)
        self.assertEqual(check.stderr, "")
        shown = subprocess.run(["man", "-l", str(page)], capture_output=True, text=True,
                               env={**os.environ, "MANWIDTH": "200", "MAN_KEEP_FORMATTING": ""}).stdout
        shown = subprocess.run(["col", "-b"], input=shown, capture_output=True, text=True).stdout
        usage = subprocess.run([self.prefix / "bin" / "winmorlo", "--help"], capture_output=True, text=True).stdout
        forms = re.findall(r"^  ((?:gopher://|ftp://|news:|nntp://|mailto:)\S+)", usage, re.MULTILINE)
        self.assertEqual(len(forms), 5, usage)
        for form in forms + ["--tty", "--desktop", "--help", "--version", "winmorlo.cnf", "DEBUGWIN"]:
            self.assertIn(form, shown)
        for scheme in SCHEMES:
            self.assertIn(f"xdg-mime default winmorlo.desktop x-scheme-handler/{scheme}", shown)


class Registered(Prefix):
    """A desktop session of its own: a home, the installed prefix on the data
    path and on PATH, a display for xdg-open (Qt draws offscreen)."""

    def setUp(self):
        home = Path(self.tmp.name) / "home"
        self.cwd = Path(tempfile.mkdtemp(dir=self.tmp.name, prefix="cwd"))
        self.runtime = Path(tempfile.mkdtemp(dir=self.tmp.name, prefix="run"))
        self.env = {
            "HOME": str(home), "XDG_CONFIG_HOME": str(home / ".config"),
            "XDG_DATA_HOME": str(home / ".local" / "share"),
            "XDG_DATA_DIRS": f"{self.share}:/usr/share", "TMPDIR": str(self.runtime),
            "XDG_RUNTIME_DIR": str(self.runtime),
            "PATH": f"{self.prefix / 'bin'}:{os.environ['PATH']}",
            "DISPLAY": ":0", "QT_QPA_PLATFORM": "offscreen",
        }

    def xdg(self, *args, **kw):
        return subprocess.run(list(args), cwd=self.cwd, env=self.env, capture_output=True, text=True,
                              timeout=30, **kw)

    def register(self):
        for scheme in SCHEMES:
            self.assertEqual(self.xdg("xdg-mime", "default", "winmorlo.desktop",
                                      f"x-scheme-handler/{scheme}").returncode, 0)

    def test_xdg_mime_names_the_entry_once_registered(self):
        self.register()
        for scheme in SCHEMES:
            self.assertEqual(self.xdg("xdg-mime", "query", "default", f"x-scheme-handler/{scheme}").stdout,
                             "winmorlo.desktop\n")

    def test_xdg_open_hands_the_address_over_unchanged(self):
        """This test listens where a running WinMorlo of the desktop's working
        directory ($XDG_CONFIG_HOME/winmorlo) would (the Qt rendezvous in
        $TMPDIR), so the started program hands its address over and ends."""
        self.register()
        workdir = Path(self.env["XDG_CONFIG_HOME"]) / "winmorlo"
        name = "winmorlo-%d-%s" % (os.getuid(), hashlib.sha1(str(workdir).encode()).hexdigest()[:16])
        running = socket.socket(socket.AF_UNIX)
        self.addCleanup(running.close)
        running.bind(str(self.runtime / name))
        running.listen(1)
        running.settimeout(30)
        marker = self.runtime / "ran"
        url = f"gopher://127.0.0.1:7070/1/a%20b;$(touch {marker})`touch {marker}`"
        opener = subprocess.Popen(["xdg-open", url], cwd=self.cwd, env=self.env, start_new_session=True,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: opener.poll() is None and os.killpg(opener.pid, signal.SIGKILL))
        peer, _ = running.accept()
        with peer:
            peer.settimeout(10)
            request = b""
            while not request.endswith(b"\n"):
                chunk = peer.recv(4096)
                if not chunk:
                    break
                request += chunk
        self.assertEqual(request, b"open " + url.encode() + b"\n")
        self.assertEqual(opener.wait(timeout=30), 0)
        self.assertFalse(marker.exists(), "nothing of the address reached a shell")


if __name__ == "__main__":
    unittest.main()
