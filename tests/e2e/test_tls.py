#!/usr/bin/env python3
"""What the terminal's info says about the connection, as a user asks it:
the line-mode front end against a demo campus that speaks TLS (its home menu
over gophers://, news by STARTTLS, its own CA trusted through settings.CNF)."""

import re
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import ENCODING, TIMEOUT, binary, democampus, environment

CONNECTION = re.compile(r"\n     Connection  : TLSv1\.[23], certificate verified\n")


class InfoOverTLS(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        scratch = tempfile.TemporaryDirectory(prefix="wmtls")
        cls.addClassCleanup(scratch.cleanup)
        cls.scratch = Path(scratch.name)
        cls.campus = democampus.Campus(tls_dir=cls.scratch / "campus-tls")
        cls.campus.__enter__()
        cls.addClassCleanup(cls.campus.stop)

    def run_lines(self, *lines):
        work = tempfile.TemporaryDirectory(prefix="work", dir=self.scratch)
        self.addCleanup(work.cleanup)
        workdir = democampus.write_workdir(Path(work.name), self.campus.ports, maildir=self.campus.maildir,
                                           tls_dir=self.scratch / "campus-tls")
        script = "".join(line + "\n" for line in ("public",) + lines + ("quit",))
        done = subprocess.run([binary(), "--tty"], input=script.encode(ENCODING), cwd=workdir, capture_output=True,
                              timeout=TIMEOUT, env=environment())
        output = done.stdout.decode(ENCODING)
        self.assertEqual(done.returncode, 0, output + done.stderr.decode(ENCODING))
        self.assertNotIn("certificate question", output)
        return output

    def test_info_ends_with_the_connection_line_where_tls_protected_it(self):
        cases = [
            ("a Gopher item of the home menu", ("info",), "Item name   :", True),
            ("a newsgroup", ('" local.talk', "y", "info"), "from the group \"local.talk\".\n", True),
            ("a news article", ('" local.talk', "y", "2", "info"), "Information on article", True),
            # The campus's FTP server is plain: its information reads as it always has.
            ("an FTP file", (f"ftp 127.0.0.1:{self.campus.ports['ftp']}", "info"),
             "This item is a file available via ftp.", False),
        ]
        for name, lines, text, protected in cases:
            with self.subTest(name):
                out = self.run_lines(*lines)
                self.assertIn(text, out)
                after = out[out.index(text):]
                if protected:
                    self.assertRegex(after, CONNECTION)
                else:
                    self.assertNotIn("Connection  :", out)


if __name__ == "__main__":
    unittest.main()
