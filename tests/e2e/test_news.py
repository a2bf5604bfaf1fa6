#!/usr/bin/env python3
"""News as a user reads and posts it: the line-mode front end against the
demo campus's news server, with the read marks kept in newsrc.CNF between runs."""

import re
import socket
import subprocess
import time
import unittest

from harness import CampusTest, Workdir, binary, environment


def run(workdir, *script):
    """One run of `winmorlo --tty` in workdir; answers what it printed."""
    done = subprocess.run([binary(), "--tty"], cwd=workdir, input=("\n".join(script) + "\n").encode(),
                          capture_output=True, timeout=60, env=environment())
    output = done.stdout.decode("latin-1")
    if done.returncode != 0:
        raise AssertionError(f"winmorlo ended with {done.returncode}:\n{output}{done.stderr.decode()}")
    return output


class NewsEndToEnd(CampusTest):
    @classmethod
    def setUpClass(cls):
        cls.before = int(time.time()) - 1
        super().setUpClass()
        # The campus stamps the groups it creates at start no later than this.
        cls.started = time.time()

    def workdir(self):
        """A working directory kept for several runs, so newsrc.CNF carries over."""
        work = Workdir(self.campus.ports, "wmnews")
        self.addCleanup(work.close)
        return work.dir

    def nntp(self, *commands):
        """The campus news server's replies to commands, as one text."""
        with socket.create_connection(("127.0.0.1", self.campus.ports["nntp"]), timeout=10) as sock:
            sock.sendall(("".join(c + "\r\n" for c in commands) + "QUIT\r\n").encode())
            reply = b""
            while chunk := sock.recv(65536):
                reply += chunk
        return reply.decode("latin-1")

    def test_reading_a_thread_keeps_the_read_marks_for_the_next_run(self):
        d = self.workdir()
        out = run(d, "public", '" local.talk', "y", "2", "next", "quit")
        self.assertIn("local.talk (4 unread notes)", out)
        self.assertIn("Note 2 in newsgroup local.talk (1 more unread)\nFrom: Demo User <demo@localhost>\n"
                      "Subject: Lunch on Friday\n\nWho is coming to the pond for lunch on Friday?\n", out)
        self.assertIn("Note 3 in newsgroup local.talk\nFrom: Gwen Guest <guest@localhost>\n", out)
        self.assertEqual((d / "newsrc.CNF").read_text(), "local.talk: 0,2-3\n")
        again = run(d, "public", '" [unr]local.talk', "quit")
        self.assertIn("\nlocal.talk (2 unread notes)\n", again)
        # Only what is left to read is listed.
        self.assertRegex(again, r"-->  1\. Welcome to local.talk +1 note\n +2\. Re: Lunch on Friday +1 note\n")
        self.assertNotRegex(again, r"\d\. Lunch on Friday")
        self.assertNotIn("Error!", out + again)

    def test_a_follow_up_appears_on_the_server(self):
        d = self.workdir()
        out = run(d, "login", "demo", "morlo", '" comp.lang.misc', "y", "1", "followup", "y", "", "",
                  "We still teach it too.", ".", "y", "quit")
        self.assertIn('Followup to "comp.lang.misc"', out)
        self.assertIn("In note <comp.lang.misc.1@morlo.test>, Niklaus Wirth  writes: \n"
                      ">Our lab still teaches it in the first year.\n>\n", out)
        self.assertNotIn("Error!", out)
        reply = self.nntp("GROUP comp.lang.misc", "ARTICLE 3")
        self.assertIn("211 3 1 3 comp.lang.misc", reply)
        self.assertIn("\r\nFrom: Demo User <demo@localhost>\r\n", reply)
        self.assertIn("\r\nSubject: Re: Anyone still using Modula-2?\r\n", reply)
        self.assertIn("\r\nReferences:  <comp.lang.misc.1@morlo.test>\r\n", reply)
        self.assertIn("\r\n>Our lab still teaches it in the first year.\r\n>\r\nWe still teach it too.\r\n.\r\n",
                      reply)
        self.wait_sent("POST", service="nntp")
        listed = run(self.workdir(), "public", '" comp.lang.misc', "n", "quit")
        self.assertRegex(listed, r"Anyone still using Modula-2\? +3 notes\n")

    def test_a_post_or_follow_up_is_in_the_thread_list_shown_next(self):
        # Each post goes to a group of its own, so the counts do not depend
        # on the order the tests run in.
        cases = [
            # A new article from the thread list: the list shown right after holds it.
            ("comp.ai", ["write Seminar on planning", "", "", "Room 4, at ten.", ".", "y"],
             r"-->  1\. [^\n]+\n(?: +\d+\. [^\n]+\n)* +\d+\. Seminar on planning +1 note\n"),
            # A follow-up from an article: back in the group, its thread counts it.
            ("local.announce", ["1", "followup", "n", "", "", "Noted.", ".", "y", "up"],
             r"-->  1\. [^\n]+ +2 notes\n"),
        ]
        for group, lines, listed in cases:
            with self.subTest(group=group):
                d = self.workdir()
                # Joined in a first run, so the second asks nothing before the post.
                before = run(d, "public", f'" {group}', "y", "quit")
                out = run(d, "login", "demo", "morlo", f'" {group}', *lines, "quit")
                self.assertNotIn("Error!", out)
                after = out[out.rindex("Are you sure you want to post the note?"):]
                self.assertRegex(after, listed)
                unread = int(re.search(group + r" \((\d+) unread notes\)\n-->", before).group(1))
                # The new article is counted; one read before it stays read.
                read_first = 1 if "followup" in lines else 0
                self.assertIn(f"{group} ({unread + 1 - read_first} unread notes)", after)

    def test_info_and_save_in_a_thread_list(self):
        d = self.workdir()
        out = run(d, "public", '" local.talk', "y", "info", "up", ".", "save", "thread.txt", "quit")
        self.assertNotIn("Invalid command.", out)
        self.assertIn('This item is a menu of Usenet articles from the group "local.talk".', out)
        self.assertIn("UseNet is a world-wide news service", out)
        saved = (d / "thread.txt").read_text(encoding="latin-1")
        # Both articles of the thread, in order, as they are shown.
        self.assertRegex(saved, r"(?s)^Note 2 in newsgroup local.talk[^\n]*\n.*Who is coming to the pond.*"
                                r"\nNote \d+ in newsgroup local.talk")
        self.assertEqual(saved.count("Subject: "), 2)

    def test_new_groups_are_those_created_since_the_last_check(self):
        # The check comes more than a second after the campus was up, so a
        # group it created at start is older than the time stamp this check
        # leaves, however long the campus took to start.
        time.sleep(max(0.0, self.started + 1.5 - time.time()))
        d = self.workdir()
        (d / "newsrc.CNF").write_text(f"alt.lastnew! {self.before}\n")
        out = run(d, "public", '" [new]*', "n", "quit")
        self.assertIn("-->  1. local.announce (unsubscribed)...\n", out)
        self.assertNotIn("comp.ai (unsubscribed)", out)
        stamp = int((d / "newsrc.CNF").read_text().split()[1])
        self.assertGreaterEqual(stamp, self.before)
        again = run(d, "public", '" [new]*', "quit")
        self.assertIn("No items available.", again)

    def test_branches_fold_the_comp_hierarchy(self):
        out = run(self.workdir(), "public", '" [brn]comp.*', "2", "quit")
        self.assertIn("-->  1. comp.ai (unsubscribed)...\n     2. comp.lang newsgroups...\n", out)
        self.assertIn("-->  1. comp.lang.c (unsubscribed)...\n     2. comp.lang.misc (unsubscribed)...\n", out)


if __name__ == "__main__":
    unittest.main()
