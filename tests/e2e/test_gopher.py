#!/usr/bin/env python3
"""WinMorlo as a user drives it: the line-mode front end, fed a script on
standard input, against the demo campus on free loopback ports."""

import socket
import struct
import threading
import time
import unittest

from harness import DATA, CampusTest

GOPHER = DATA / "gopher"


class BreakingServer:
    """A Gopher server on a free loopback port that answers every request with
    part of a file and then breaks the connection off (a reset, not an end)."""

    def __init__(self, part):
        self.part = part
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.thread = threading.Thread(target=self.serve, daemon=True)

    def serve(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            with conn:
                conn.recv(4096)
                conn.sendall(self.part)
                time.sleep(0.2)
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        # Shut down first: that wakes the accept waiting in the thread.
        self.listener.shutdown(socket.SHUT_RDWR)
        self.listener.close()
        self.thread.join(5)


class EndToEnd(CampusTest):
    def test_main_menu_with_its_pointer(self):
        s = self.run_script()
        self.assertIn("\nMain Menu\n", s.output)
        self.assertIn("Welcome to Morlo, the campus information system of Morlo College.", s.output)
        self.assertIn("-->  1. About Morlo College...\n", s.output)
        # The families' items stand between the campus rows and Help, so its number varies.
        self.assertRegex(s.output, r"\n +\d+\. Morlo Online Help\.\.\.\n")
        self.assertNotIn("Error!", s.output)

    def test_a_row_found_by_its_name_opens(self):
        help = self.run_script(str(self.main_menu_row("Morlo Online Help")))
        self.assertIn("\nMorlo Online Help\n", help.output)
        self.assertIn("1/doc/usersman.curses", self.sent())

    def test_text_and_binary_are_saved_byte_exact(self):
        # A binary chosen asks for its name at once; the text is saved from the menu.
        s = self.run_script("8", "1", "up", "save", "saved.txt", "3", "saved.bin", "4", "plus.bin")
        self.assertIn("\n.plan\n", s.output)
        self.assertIn("\n.\nand a line of two dots, for the curious:\n..\n", s.output)
        self.assertEqual(s.file("saved.txt"), (GOPHER / "files" / "dotfiles.txt").read_bytes())
        self.assertIn("File Save As [./timetabl.bin]: saved.bin\n", s.output)
        self.assertEqual(s.file("saved.bin"), (GOPHER / "files" / "timetable.bin").read_bytes())
        self.assertEqual(s.file("plus.bin"), (GOPHER / "files" / "timetable.bin").read_bytes())
        self.assertNotIn("Error!", s.output)

    def test_a_binary_asks_its_name_before_anything_is_fetched(self):
        t = self.start_terminal()
        t.send("8\r")
        t.expect("\r\n> ")
        t.send("5\r")
        t.expect("File Save As [./campus-m.gif]: ")
        time.sleep(0.3)
        self.assertNotIn("/files/campus-map.gif", self.sent("gopher"))
        # Ctrl+C cancels the question, and nothing is fetched then either.
        t.send("\x03")
        t.expect("\r\n> ")
        t.send("1\r")
        t.expect("--More--")
        t.send("q\r")
        t.expect("\r\n> ")
        self.wait_sent("/files/dotfiles.txt", service="gopher")
        self.assertNotIn("/files/campus-map.gif", self.sent("gopher"))
        t.send("5\r")
        t.expect("File Save As [./campus-m.gif]: ")
        t.send("map.gif\r")
        t.expect("\r\n> ")
        self.assertEqual(t.quit(), 0)
        self.assertEqual(self.sent("gopher").count("/files/campus-map.gif"), 1)
        self.assertEqual(t.file("map.gif"), (GOPHER / "files" / "campus-map.gif").read_bytes())

    def test_a_transfer_cut_short_leaves_no_part_behind(self):
        # A new file cut short is removed; one that existed keeps only what it held.
        cases = [(None, "cut.bin was not saved."), (b"kept\n", "nothing was added to cut.bin.")]
        with BreakingServer(b"x" * 300000) as server:
            for before, told in cases:
                with self.subTest(before=before):
                    files = {"cut.bin": before} if before else None
                    s = self.run_script("cut.bin", args=[f"gopher://127.0.0.1:{server.port}/9/cut.bin"],
                                        files=files)
                    self.assertIn("File Save As [./cut.bin]: cut.bin\n", s.output)
                    self.assertIn("Error! The server broke the connection off, so " + told, s.output)
                    if before:
                        self.assertEqual(s.file("cut.bin"), before)
                    else:
                        self.assertFalse((s.dir / "cut.bin").exists())

    def test_rtf_reads_as_plain_lines(self):
        s = self.run_script("8", "2")
        self.assertIn("This guide is for everyone who writes notices", s.output)
        for control in ("\\rtf", "fonttbl", "\\par", "{"):
            self.assertNotIn(control, s.output)

    def test_search_lists_matching_documents(self):
        s = self.run_script("6", "opening hours")
        self.assertIn("Search for: ", s.output)
        self.assertIn("\nSearch Results for opening hours\n", s.output)
        self.assertRegex(s.output, r"\n +\d+\. Opening hours\n")
        self.assertIn("/search\topening hours", self.sent_text())

    def test_query_item_answers_with_its_form(self):
        s = self.run_script("7", "Ada Lovelace", "B", "")
        self.assertIn("The Library has three study rooms, A, B and C, for up to six people.", s.output)
        self.assertIn("Which study room would you like (A, B or C)?", s.output)
        self.assertIn("Thank you, Ada Lovelace.", s.output)
        self.assertIn("Study room B is booked for you for 2 hour(s)", s.output)

    def test_phone_book_lookup(self):
        s = self.run_script("5", "ada", "", "", "")
        self.assertIn("Please enter search critera for phone book lookup", s.output)
        self.assertRegex(s.output, r"(?i)lovelace")

    def test_go_help_and_the_library(self):
        s = self.run_script("go library", "help")
        self.assertIn("\nGo -- library\n-->  1. Library opening hours\n", s.output)
        self.assertIn("\nMorlo Online Help\n", s.output)
        self.assertIn("alibrary", self.sent_text())
        self.assertIn("1/doc/usersman.curses", self.sent_text())

    def test_login_after_a_refused_password(self):
        s = self.run_script("guest", "not-the-password", "demo", "morlo", startup="login")
        self.assertIn("Error! Incorrect password", s.output)
        self.assertIn("\nMain Menu\n", s.output)
        debug = s.file("debug.out").decode("latin-1")
        self.assertIn("User is Demo User", debug)
        for secret in ("not-the-password", "\tmorlo", " morlo"):
            self.assertNotIn(secret, debug)
            for path in s.dir.rglob("*"):
                if path.is_file():
                    self.assertNotIn(secret.encode(), path.read_bytes(), path)


if __name__ == "__main__":
    unittest.main()
