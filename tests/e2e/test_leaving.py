#!/usr/bin/env python3
"""What a user leaves behind: read marks that reach the server however the
program ends, no temporary file in the working directory, and a junk all
that moves only among news groups."""

import os
import signal
import unittest

from harness import CampusTest


def temporaries(workdir):
    return sorted(n for n in os.listdir(workdir) if n.startswith("tmp") and n != "tmp.zor")


class Leaving(CampusTest):
    def test_quitting_inside_a_note_sends_the_read_marks_and_leaves_no_copy(self):
        for how in ("quit", None):
            with self.subTest(how=how):
                start = self.log.size()
                script = [str(self.main_menu_row("Bellvar: public topics")), "demo", "morlo", "1", "2"]
                s = self.run_script(*script + ([how] if how else []))
                self.assertIn("A green umbrella was left on the second floor.", s.output)
                self.assertTrue(self.log.wait("read: 1-2", "bellvar", start), self.log.text(start))
                self.assertEqual(temporaries(s.dir), [])

    def test_a_terminate_signal_quits_in_order(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                start = self.log.size()
                t = self.start_terminal()
                t.send(f"{self.main_menu_row('Bellvar: public topics')}\r")
                t.expect("Login Name: ")
                t.send("demo\r")
                t.expect("Password: ")
                t.send("morlo\r")
                t.expect("Campus Chat")
                t.expect("> ")
                t.send("1\r")
                t.expect("> ")
                t.send("2\r")
                t.expect("umbrella was left")
                os.kill(t.pid, sig)
                self.assertEqual(t.wait(), -sig)
                self.assertTrue(self.log.wait("read: 1-2", "bellvar", start), self.log.text(start))
                self.assertEqual(temporaries(t.dir), [])

    def test_junk_all_in_a_group_of_another_menu_goes_back_and_says_so(self):
        s = self.run_script(str(self.main_menu_row("UseNet News: local.talk")), "y", "junk all")
        self.assertIn("No more unread groups.", s.output)
        # What came after the group's thread list: the Main Menu, not the row after it.
        after = s.output[s.output.rindex("\nlocal.talk ("):]
        self.assertIn("\nMain Menu\n", after)
        self.assertNotIn("\nIncoming Mail", after)
        self.assertNotIn("To: ", after)


if __name__ == "__main__":
    unittest.main()
