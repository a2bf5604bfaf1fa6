#!/usr/bin/env python3
"""Bellvar topics as a user meets them: the log-in asked for on the way in,
reading notes whose read marks reach the server when the user leaves,
posting, and administering a topic."""

import json
import re
import shutil
import tempfile
import unittest
from pathlib import Path

from harness import DATA, CampusTest, democampus


class Bellvar(CampusTest):
    def bellvar(self, login, password, *lines):
        """A public session that opens the Bellvar alias and logs in when asked."""
        return self.run_script("go bellvar", login, password, *lines)

    def test_login_on_demand_then_a_note_is_read_and_marked(self):
        s = self.bellvar("demo", "morlo", "1", "2", "up", "up", "up")
        self.assertIn("Login Name: ", s.output)
        self.assertRegex(s.output, r"\nBellvar Discussion Topics\n-->  1\. Campus Chat[^\n]*  \(3 notes\)\.\.\.\n")
        self.assertIn("A green umbrella was left on the second floor.", s.output)
        # The note read is marked in its row, and its mark goes back when the topic goes.
        self.assertRegex(s.output, r"\n(?:-->| +) *2\. \+Lost umbrella in the Library +Pat Oldham")
        self.assertEqual(self.sent("bellvar")[:2], ["LOGI demo", "LIST PUBLIC"])
        self.wait_sent("RCPT 3", "bellvar")
        self.wait_sent("read: 1-2", "bellvar")

    def test_unread_topics_count_what_is_left(self):
        s = self.run_script(str(self.main_menu_row("Bellvar: topics with unread notes")), "guest", "guest123")
        self.assertIn("RCGT NEW", self.sent("bellvar"))
        # The guest has read all of Campus Chat and joined nothing else.
        self.assertTrue("No unread topics" in s.output or re.search(r"\(\d+ unread\)", s.output), s.output)

    def test_a_note_is_posted_and_can_be_read_next_time(self):
        s = self.bellvar("guest", "guest123", "2", "y", "write Printer paper", "", "printers, paper",
                         "The ground floor printer is out of paper.", ".starting with a dot", ".", "y",
                         "up", "up", "up")
        self.assertIn("You are not joined to this topic.  Join? (y/n) ", s.output)
        self.assertIn("Are you sure you want to post the note? (y/n) ", s.output)
        self.assertNotIn("Error!", s.output)
        sent = self.sent("bellvar")
        post = sent.index("POST")
        self.assertEqual(sent[post + 1:post + 4],
                         ["Handle: Wanderer", "Reply-To: guest@localhost", "Subject: Printer paper"])
        self.assertIn("Keywords: printers, paper", sent)
        self.assertIn("..starting with a dot", sent)
        self.wait_sent("joined: y", "bellvar")

        again = self.bellvar("guest", "guest123", "2")
        self.assertRegex(again.output, r"\n(?:-->| +) *2\. Printer paper +Wanderer")

    def test_the_administrator_renames_a_topic(self):
        s = self.bellvar("demo", "morlo", "1", "modify name", "Campus Chat Room", "up", "up", "up")
        self.assertIn("Enter new name: ", s.output)
        self.assertIn('The topic "Campus Chat" has been renamed to "Campus Chat Room".', s.output)
        self.assertIn('SETT NAME "Campus Chat Room"', self.sent("bellvar"))

        listed = self.bellvar("guest", "guest123", "modify name")
        self.assertIn("\n-->  1. Campus Chat Room  (", listed.output)
        self.assertIn("Error! You do not have permission to modify this topic", listed.output)


class Posting(CampusTest):
    """A campus of its own: the notes posted here change the counts others read."""

    def test_a_note_and_a_follow_up_are_listed_at_once_and_counted(self):
        s = self.run_script("go bellvar", "demo", "morlo", "1",
                            "write Seminar room", "", "", "Room 4 at ten.", ".", "y",
                            "2", "followup", "", "", "Found it.", ".", "y", "up")
        self.assertNotIn("Error!", s.output)
        posted, answered = s.output.split("Are you sure you want to post the note? (y/n) y\n")[1:]
        self.assertRegex(posted, r"^\nCampus Chat  \(4 notes\)\n(?:.*\n){3} +4\. Seminar room ")
        # The note read before the posts keeps its mark in the list made afresh.
        self.assertRegex(posted, r"\n(?:-->)? +1\. \+Welcome to Campus Chat")
        self.assertRegex(answered, r"^\nCampus Chat  \(5 notes\)\n(?:.*\n){4} +5\. Re: Lost umbrella in the Library ")
        self.assertRegex(answered, r"\nBellvar Discussion Topics\n-->  1\. Campus Chat  \(5 notes\)\.\.\.\n")
        self.wait_sent("read: 1-2", "bellvar")


class TwoServers(CampusTest):
    """A second campus whose Bellvar server has topics of its own."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        data = tempfile.TemporaryDirectory(prefix="wmdata")
        cls.addClassCleanup(data.cleanup)
        copy = Path(data.name) / "data"
        shutil.copytree(DATA, copy)
        topics = json.loads((copy / "bellvar" / "topics.json").read_text())
        topics["topics"][0]["name"] = "Faraway Chat"
        (copy / "bellvar" / "topics.json").write_text(json.dumps(topics))
        cls.other = democampus.Campus(data=copy)
        cls.other.__enter__()
        cls.addClassCleanup(cls.other.stop)

    def test_items_of_one_name_on_two_servers_list_their_own_topics(self):
        name = "Bellvar: public topics"
        far = f"C{name}\t[pub]*\t127.0.0.1\t{self.other.ports['bellvar']}"
        s = self.run_script(str(self.main_menu_row(name)), "demo", "morlo", "up", f"gopher {far}")
        near, found, _ = s.output.partition(f"\n{name}\n-->  1. Faraway Chat  (3 notes)...\n")
        self.assertTrue(found, s.output)
        self.assertIn(f"\n{name}\n-->  1. Campus Chat  (3 notes)...\n", near)


if __name__ == "__main__":
    unittest.main()
