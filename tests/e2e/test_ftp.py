#!/usr/bin/env python3
"""Anonymous FTP as a user browses it: `winmorlo --tty` against the campus
FTP archive, reached through the `go ftp` alias and the ftp command."""

import unittest

from harness import DATA, CampusTest, row

TREE = DATA / "ftp"


class Archive(CampusTest):
    def run_script(self, *lines, errors=()):
        """A session whose only errors are the ones named."""
        s = super().run_script(*lines)
        shown = [l for l in s.output.splitlines() if l.startswith("Error!")]
        self.assertEqual(shown, list(errors), s.output)
        return s

    def test_gopher_rows_with_ftp_selectors_reach_the_archive(self):
        place = f"127.0.0.1:{self.campus.ports['ftp']}"
        cases = [
            ("1Archive", f"1ftp:{place}@/", "\n-->  1. README\n     2. bin...\n     3. pub...\n"),
            ("0Read me", f"0ftp:{place}@/README", (TREE / "README").read_text().splitlines()[0]),
        ]
        for row_text, selector, shown in cases:
            with self.subTest(selector=selector):
                start = self.log.size()
                s = self.run_script(f"gopher {row_text}\t{selector}\t127.0.0.1\t{self.campus.ports['ftp']}")
                self.assertIn(shown, s.output)
                self.assertTrue(self.log.wait("USER anonymous", "ftp", start), self.log.text(start))

    def test_the_archive_lists_its_root_and_a_subdirectory(self):
        top = self.run_script("go ftp")
        self.assertIn("\nCampus FTP Archive\n-->  1. README\n     2. bin...\n     3. pub...\n", top.output)
        s = self.run_script("go ftp", str(row(top.output, "pub")))
        pub = s.output[s.output.index("\npub\n"):]
        for shown in ("latest-notes.txt\n", "notes.txt\n", "poster.ps <PostScript>\n", "software...\n",
                      "images...\n", "style-guide.rtf\n"):
            self.assertRegex(pub, r"\n(-->| {3}) +\d+\. " + shown.replace(".", r"\.").replace("+", r"\+"))
        sent = self.sent("ftp")
        self.assertEqual(sent[:5], ["FEAT", "USER anonymous", "PASS -", "EPSV", "NLST -LF /"],
                         "FEAT before the log-in, passive first, and the archive offers no extensions")
        self.assertIn("NLST -LF /pub/", sent)
        self.wait_sent("QUIT", service="ftp")

    def test_a_text_file_is_shown_and_saved_byte_exact(self):
        pub = self.run_script("go ftp", "3").output
        s = self.run_script("go ftp", "3", str(row(pub, "notes.txt")), "save", "notes.txt")
        self.assertIn("\n.\nA line of one dot above, and one of two dots below, travel as they are:\n..\n", s.output)
        self.assertIn("File Save As [./notes.txt]: ", s.output)
        self.assertEqual(s.file("notes.txt"), (TREE / "pub" / "notes.txt").read_bytes())

    def test_binary_files_are_saved_byte_exact_over_one_log_in(self):
        pub = self.run_script("go ftp", "3").output
        # Only what the next session sends counts.
        self.logstart = self.log.size()
        s = self.run_script("go ftp", "3", str(row(pub, "software")), "1", "save", "tools.zip", "up",
                            str(row(pub, "images")), "1", "save", "campus.gif",
                            errors=("Error! This is a MSDOS binary file; you cannot view it.",
                                    "Error! This is an image file; you cannot view it."))
        self.assertEqual(s.file("tools.zip"), (TREE / "pub" / "software" / "tools.zip").read_bytes())
        self.assertEqual(s.file("campus.gif"), (TREE / "pub" / "images" / "campus.gif").read_bytes())
        sent = self.sent("ftp")
        self.assertEqual(sent.count("USER anonymous"), 1)
        self.assertEqual(sent[sent.index("RETR /pub/software/tools.zip") - 1], "TYPE I")
        self.assertIn("RETR /pub/images/campus.gif", sent)

    def test_the_ftp_command_opens_a_site_with_its_port(self):
        site = f"127.0.0.1:{self.campus.ports['ftp']}"
        s = self.run_script("ftp", site, "2")
        self.assertIn(f"FTP Site: {site}\n\nFTP to {site}\n-->  1. README\n", s.output)
        self.assertIn("\nbin\n-->  1. hello.sh\n", s.output)


if __name__ == "__main__":
    unittest.main()
