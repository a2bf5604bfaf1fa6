#!/usr/bin/env python3
"""Anonymous FTP as a user browses it: `winmorlo --tty` against the campus
FTP archive, reached through the `go ftp` alias and the ftp command."""

import re
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from test_e2e import ROOT, Session, democampus  # noqa: E402

TREE = ROOT / "campus" / "data" / "ftp"


def row(folder, name):
    """The row an entry of a campus FTP directory has: listings are sorted."""
    names = sorted(p.name for p in (TREE / folder).iterdir() if not p.name.startswith("."))
    return str(names.index(name) + 1)


class FTPEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.logdir = tempfile.TemporaryDirectory()
        cls.log = Path(cls.logdir.name) / "sent.log"
        cls.campus = democampus.Campus(log=cls.log).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.campus.stop()
        cls.logdir.cleanup()

    def run_script(self, *script, errors=()):
        session = Session(self.campus, script)
        self.addCleanup(session.cleanup)
        self.assertEqual(session.status, 0, session.output + session.errors)
        shown = [l for l in session.output.splitlines() if l.startswith("Error!")]
        self.assertEqual(shown, list(errors), session.output)
        return session

    def sent(self):
        """The FTP commands of the last session, without connection tags."""
        lines = self.log.read_text(encoding="latin-1").splitlines()
        last = max(int(re.match(r"ftp#(\d+)", l).group(1)) for l in lines if l.startswith("ftp#"))
        return [l.split(" ", 1)[1] for l in lines if l.startswith(f"ftp#{last} ")]

    def test_the_archive_lists_its_root_and_a_subdirectory(self):
        s = self.run_script("go ftp", row("", "pub"))
        self.assertIn("\nCampus FTP Archive\n-->  1. README\n     2. bin...\n     3. pub...\n", s.output)
        self.assertIn("\npub\n", s.output)
        self.assertRegex(s.output, r"\n +\d+\. latest-notes\.txt\n")
        self.assertRegex(s.output, r"\n +\d+\. poster\.ps <PostScript>\n")
        self.assertRegex(s.output, r"\n +\d+\. software\.\.\.\n")
        self.assertEqual(self.sent()[:4], ["USER anonymous", "PASS -", self.sent()[2], "NLST -LF /"])
        self.assertIn("NLST -LF /pub/", self.sent())
        self.assertEqual(self.sent()[-1], "QUIT")

    def test_a_text_file_is_shown_and_saved_byte_exact(self):
        s = self.run_script("go ftp", row("", "pub"), row("pub", "notes.txt"), "save", "notes.txt")
        self.assertIn("\n.\nA line of one dot above, and one of two dots below, travel as they are:\n..\n", s.output)
        self.assertIn("File Save As [./notes.txt]: ", s.output)
        self.assertEqual(s.file("notes.txt"), (TREE / "pub" / "notes.txt").read_bytes())

    def test_binary_files_are_saved_byte_exact_over_one_log_in(self):
        s = self.run_script("go ftp", row("", "pub"), row("pub", "software"), row("pub/software", "tools.zip"),
                            "save", "tools.zip", "up", row("pub", "images"), row("pub/images", "campus.gif"),
                            "save", "campus.gif",
                            errors=("Error! This is a MSDOS binary file; you cannot view it.",
                                    "Error! This is an image file; you cannot view it."))
        self.assertEqual(s.file("tools.zip"), (TREE / "pub" / "software" / "tools.zip").read_bytes())
        self.assertEqual(s.file("campus.gif"), (TREE / "pub" / "images" / "campus.gif").read_bytes())
        sent = self.sent()
        self.assertEqual(sent.count("USER anonymous"), 1)
        self.assertEqual(sent[sent.index("RETR /pub/software/tools.zip") - 1], "TYPE I")
        self.assertIn("RETR /pub/images/campus.gif", sent)

    def test_the_ftp_command_opens_a_site_with_its_port(self):
        site = f"127.0.0.1:{self.campus.ports['ftp']}"
        s = self.run_script("ftp", site, row("", "bin"))
        self.assertIn(f"FTP Site: {site}\n\nFTP to {site}\n-->  1. README\n", s.output)
        self.assertIn("\nbin\n-->  1. hello.sh\n", s.output)


if __name__ == "__main__":
    unittest.main()
