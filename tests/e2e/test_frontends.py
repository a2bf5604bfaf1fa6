"""Which front end a start takes, and what it loads: the terminal runs
without any Qt library; the window comes from its module, loaded only then."""

import hashlib
import os
import socket
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import TIMEOUT, CampusTest, binary, environment


def loaded(errors):
    """The libraries the dynamic loader opened, from its LD_DEBUG=files report."""
    return [line.split("file=", 1)[1].split()[0].rstrip(";") for line in errors.splitlines()
            if "file=" in line and ("needed by" in line or "dynamically loaded by" in line)]


class FrontEnds(CampusTest):
    def test_a_terminal_run_loads_no_qt_library(self):
        s = self.run_script("2", env={"LD_DEBUG": "files"})
        self.assertIn("\nCampus News\n", s.output)
        libraries = loaded(s.errors)
        self.assertIn("libstdc++.so.6", libraries, s.errors[:2000])
        self.assertEqual([lib for lib in libraries if "Qt" in lib or "winmorlo-qt" in lib], [])

    def test_with_a_display_the_window_module_is_loaded_and_runs(self):
        """A window already running in the working directory is played by this
        test's socket, so the start hands its address over and ends."""
        with tempfile.TemporaryDirectory(prefix="wmfront") as tmp:
            cwd, runtime = Path(tmp) / "cwd", Path(tmp) / "run"
            cwd.mkdir()
            runtime.mkdir()
            name = "winmorlo-%d-%s" % (os.getuid(), hashlib.sha1(str(cwd).encode()).hexdigest()[:16])
            with socket.socket(socket.AF_UNIX) as running:
                running.bind(str(runtime / name))
                running.listen(1)
                running.settimeout(TIMEOUT)
                env = environment({"DISPLAY": ":0", "QT_QPA_PLATFORM": "offscreen", "TMPDIR": str(runtime),
                                   "XDG_RUNTIME_DIR": str(runtime), "LD_DEBUG": "files"})
                start = subprocess.Popen([binary(), "gopher://127.0.0.1:7070/1/"], cwd=cwd, env=env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                try:
                    peer, _ = running.accept()
                    with peer:
                        peer.settimeout(TIMEOUT)
                        request = peer.makefile("rb").readline()
                    errors = start.communicate(timeout=TIMEOUT)[1].decode("latin-1")
                finally:
                    if start.poll() is None:
                        start.kill()
                        start.wait()
        self.assertEqual(request, b"open gopher://127.0.0.1:7070/1/\n")
        self.assertEqual(start.returncode, 0, errors[-2000:])
        libraries = loaded(errors)
        self.assertTrue(any(lib.endswith("winmorlo-qt.so") for lib in libraries), errors[:2000])
        self.assertIn("libQt6Widgets.so.6", libraries)


if __name__ == "__main__":
    unittest.main()


class DesktopStart(unittest.TestCase):
    def test_a_desktop_start_works_in_its_own_configuration_directory(self):
        """--desktop makes and enters XDG_CONFIG_HOME/winmorlo (HOME/.config when
        that is not an absolute path), for the user alone; the directory it was
        started in gets nothing."""
        for config, made in (("cfg", "cfg/winmorlo"), ("relative/cfg", "home/.config/winmorlo")):
            with self.subTest(config=config), tempfile.TemporaryDirectory(prefix="wmdesk") as tmp:
                root = Path(tmp)
                (root / "here").mkdir()
                (root / "home").mkdir()
                value = str(root / config) if config == "cfg" else config
                run = subprocess.run([binary(), "--desktop", "--tty"], input="q\n", text=True,
                                     capture_output=True, cwd=root / "here", timeout=TIMEOUT,
                                     env=environment({"XDG_CONFIG_HOME": value, "HOME": str(root / "home")}))
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertTrue((root / made / "debug.out").is_file(), run.stdout)
                self.assertEqual((root / made).stat().st_mode & 0o777, 0o700)
                self.assertEqual(list((root / "here").iterdir()), [])
