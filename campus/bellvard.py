"""The Bellvar message server: topics of notes, each user's read marks, and
per-topic access lists, all kept in memory while the campus runs (the start
comes from data/bellvar/topics.json).

    200 greeting
    LOGI login                      200; 530 for an unknown or expired login
    TOPC number | TOPC "name"       200 selected | 205 topic line; 402/404 unknown
    LIST PUBLIC|PRIVATE|NEW|JOINED  200, topic lines, "."
    RCGT NEW                        200, per joined topic with unread notes its
                                    topic line and read marks, "."
    RCGT                            200, the read marks of the selected topic
    RCPT next                       200, then the client's marks up to ".", 200
    HEAD first-last SUBJECT,AUTHOR  240, note lines, "."
    READ number | READ INFO         240 note text "." | 200 information "."
    POST                            200, then headers, empty line, body, "."; 200
    INFO "description"              200, then the information up to "."; 200
    MAKE "name"                     201 number
    SETT MODERATED|UNMODERATED|PUBLIC|PRIVATE|NAME "name"   200
    LIST ACLS                       200, groups ending in ".", "."
    SETA LOGIN +PERM | -PERM        200
    OKAY PERM                       200 when the user holds it, else 403

A topic line is: number "name" "description" first last [MOD] [PRIV]. Texts
travel with leading dots doubled. Refusals use codes 4xx and 5xx.
"""

import json
import re
import threading
from pathlib import Path

from service import CampusServer, LineHandler
from users import load_users

PERMISSIONS = ("CHANGE_TOPIC", "READ", "POST", "BRANCH", "DELETE_OWN", "DELETE_ALL", "MODERATOR",
               "ADMIN", "VIEW_ACCESS", "POST_ANON", "DELETE_TOPIC", "JOIN")
# What the maker of a topic holds on it.
OWNER = ("CHANGE_TOPIC", "READ", "POST", "JOIN", "ADMIN", "VIEW_ACCESS", "DELETE_ALL", "DELETE_TOPIC")
QUOTED = re.compile(r'^"([^"]*)"$')


def parse_ranges(text):
    numbers = set()
    for part in text.replace(" ", "").split(","):
        if not part:
            continue
        low, _, high = part.partition("-")
        try:
            low = int(low)
            high = int(high) if high else low
        except ValueError:
            continue
        if high - low > 100000:
            continue
        numbers.update(range(low, high + 1))
    return numbers


class Marks:
    def __init__(self, joined=False, read=""):
        self.joined = joined
        self.read = parse_ranges(read)

    def record(self):
        """The record as the client reads it."""
        if not self.joined and not self.read:
            return ["."]
        ranges, run = [], []
        for n in sorted(self.read):
            if run and n == run[-1] + 1:
                run.append(n)
            else:
                if run:
                    ranges.append(run)
                run = [n]
        if run:
            ranges.append(run)
        text = ",".join(str(r[0]) if len(r) == 1 else f"{r[0]}-{r[-1]}" for r in ranges)
        return [f"joined: {'y' if self.joined else 'n'}", f"read: {text}", "."]

    @classmethod
    def parse(cls, lines):
        marks = cls(joined=bool(lines))
        for line in lines:
            key, _, value = line.partition(":")
            if key == "joined":
                marks.joined = value.strip().startswith("y")
            elif key == "read":
                marks.read = parse_ranges(value)
        return marks


class Topic:
    def __init__(self, number, name, description, info, private=False, moderated=False, acl=None):
        self.number = number
        self.name = name
        self.description = description
        self.info = list(info)
        self.private = private
        self.moderated = moderated
        self.acl = {who.upper(): set(perms) for who, perms in (acl or {"DEFAULT": ["READ", "POST", "JOIN"]}).items()}
        self.notes = {}

    def holds(self, login, permission):
        user = self.acl.get(login.upper())
        if user is not None and permission in user:
            return True
        return permission in self.acl.get("DEFAULT", set()) and not self._revoked(login, permission)

    def _revoked(self, login, permission):
        return f"-{permission}" in self.acl.get(login.upper(), set())

    def line(self):
        first = min(self.notes) if self.notes else 0
        last = max(self.notes) if self.notes else 0
        flags = (" MOD" if self.moderated else "") + (" PRIV" if self.private else "")
        return f'{self.number} "{self.name}" "{self.description}" {first} {last}{flags}'


class Board:
    """Everything the server keeps, behind one lock."""

    def __init__(self, path):
        data = json.loads(Path(path).read_text("utf-8"))
        self.lock = threading.Lock()
        self.creators = {c.upper() for c in data.get("creators", [])}
        self.topics = {}
        for t in data["topics"]:
            topic = Topic(int(t["number"]), t["name"], t["description"], t.get("info", []),
                          t.get("private", False), t.get("moderated", False), t.get("acl"))
            for i, note in enumerate(t.get("notes", []), 1):
                topic.notes[i] = {"author": note["author"], "subject": note["subject"],
                                  "headers": [f"Subject: {note['subject']}", f"Handle: {note['author']}"],
                                  "body": list(note["body"])}
            self.topics[topic.number] = topic
        self.marks = {}
        for login, topics in data.get("marks", {}).items():
            for number, m in topics.items():
                self.marks[(login.upper(), int(number))] = Marks(m.get("joined", False), m.get("read", ""))

    def marks_of(self, login, number):
        return self.marks.get((login.upper(), number))

    def by_name(self, name):
        return next((t for t in self.topics.values() if t.name == name), None)


class BellvarHandler(LineHandler):
    service = "bellvar"

    def handle(self):
        self.board = self.server.board
        self.login = None
        self.topic = None
        self.send_line("200 Morlo Bellvar server ready")
        while (line := self.readline()) is not None:
            word, _, rest = line.partition(" ")
            word = word.upper()
            if word == "LOGI":
                self.logi(rest.strip())
                continue
            if self.login is None:
                self.send_line("530 Please log in first")
                continue
            action = getattr(self, "do_" + word.lower(), None) if word.isalpha() else None
            if action is None:
                self.send_line(f"500 Unknown command {word}")
                continue
            with self.board.lock:
                action(rest)

    def logi(self, name):
        user = self.server.users.get(name.lower())
        if user is None or not user.active:
            self.send_line(f"530 No Bellvar account for {name}")
            return
        self.login = user.login
        self.send_line(f"200 Welcome to Bellvar, {user.full_name}")

    # Reading.

    def readable(self, topic):
        return topic is not None and topic.holds(self.login, "READ")

    def selected(self, permission=None):
        """The selected topic when the user may act on it, else None after a refusal."""
        if self.topic is None or self.topic.number not in self.board.topics:
            self.send_line("412 No topic selected")
            return None
        if permission and not self.topic.holds(self.login, permission):
            self.send_line(f"403 You may not {permission.lower().replace('_', ' ')} here")
            return None
        return self.topic

    def do_topc(self, rest):
        rest = rest.strip()
        quoted = QUOTED.match(rest)
        if quoted:
            topic = self.board.by_name(quoted.group(1))
            if not self.readable(topic):
                self.send_line(f"404 No topic named {quoted.group(1)}")
                return
            self.topic = topic
            self.send_line("205 " + topic.line())
            return
        topic = self.board.topics.get(int(rest)) if rest.lstrip("-").isdigit() else None
        if not self.readable(topic):
            self.send_line(f"402 No such topic {rest}")
            return
        self.topic = topic
        self.send_line(f"200 Topic {topic.number} selected")

    def do_list(self, rest):
        what = rest.strip().upper()
        topics = [t for t in sorted(self.board.topics.values(), key=lambda t: t.number) if self.readable(t)]
        if what == "ACLS":
            self.list_acls()
            return
        if what == "PUBLIC":
            chosen = [t for t in topics if not t.private]
        elif what == "PRIVATE":
            chosen = [t for t in topics if t.private]
        elif what == "NEW":
            chosen = [t for t in topics if self.board.marks_of(self.login, t.number) is None]
        elif what == "JOINED":
            chosen = [t for t in topics if (m := self.board.marks_of(self.login, t.number)) and m.joined]
        else:
            self.send_line(f"501 Cannot list {what}")
            return
        self.send_lines(["200 Topics follow"] + [t.line() for t in chosen] + ["."])

    def do_rcgt(self, rest):
        if rest.strip().upper() == "NEW":
            lines = ["200 Topics with unread notes follow"]
            for topic in sorted(self.board.topics.values(), key=lambda t: t.number):
                marks = self.board.marks_of(self.login, topic.number)
                if self.readable(topic) and marks and marks.joined and set(topic.notes) - marks.read:
                    lines += [topic.line()] + marks.record()
            self.send_lines(lines + ["."])
            return
        topic = self.selected()
        if topic:
            marks = self.board.marks_of(self.login, topic.number) or Marks()
            self.send_lines(["200 Read marks follow"] + marks.record())

    def do_rcpt(self, rest):
        topic = self.selected()
        if not topic:
            return
        self.send_line("200 Send the read marks")
        lines = self.read_text()
        if lines is None:
            return
        self.board.marks[(self.login.upper(), topic.number)] = Marks.parse(lines)
        self.send_line("200 Read marks saved")

    def do_head(self, rest):
        topic = self.selected("READ")
        if not topic:
            return
        span = rest.split()[0] if rest.split() else ""
        low, _, high = span.partition("-")
        try:
            low, high = int(low), int(high or low)
        except ValueError:
            self.send_line("501 Usage: HEAD first-last SUBJECT,AUTHOR")
            return
        lines = ["240 Headers follow"]
        for n in sorted(topic.notes):
            if low <= n <= high:
                note = topic.notes[n]
                lines.append(f'{n} "{note["subject"]}" "{note["author"]}"')
        self.send_lines(lines + ["."])

    def do_read(self, rest):
        rest = rest.strip()
        if rest.upper() == "INFO":
            topic = self.selected()
            if topic:
                self.send_lines(["200 Information follows"] + self.stuffed(topic.info) + ["."])
            return
        topic = self.selected("READ")
        if not topic:
            return
        note = topic.notes.get(int(rest)) if rest.isdigit() else None
        if note is None:
            self.send_line(f"404 No note {rest}")
            return
        text = note["headers"] + [""] + note["body"]
        self.send_lines(["240 Note follows"] + self.stuffed(text) + ["."])

    # Writing.

    def do_post(self, rest):
        topic = self.selected("POST")
        if not topic:
            return
        self.send_line("200 Send the note")
        lines = self.read_text()
        if lines is None:
            return
        headers = []
        while lines and lines[0] != "":
            headers.append(lines.pop(0))
        if lines:
            lines.pop(0)
        fields = {k.strip().lower(): v.strip() for k, _, v in (h.partition(":") for h in headers)}
        number = max(topic.notes, default=0) + 1
        topic.notes[number] = {"author": fields.get("handle") or self.login,
                               "subject": fields.get("subject", "").replace('"', "'"),
                               "headers": headers, "body": lines}
        self.send_line(f"200 Note {number} posted")

    def do_info(self, rest):
        topic = self.selected("CHANGE_TOPIC")
        if not topic:
            return
        quoted = QUOTED.match(rest.strip())
        self.send_line("200 Send the information")
        lines = self.read_text()
        if lines is None:
            return
        if quoted:
            topic.description = quoted.group(1)
        topic.info = lines
        self.send_line("200 Information changed")

    def do_make(self, rest):
        quoted = QUOTED.match(rest.strip())
        if not quoted or not quoted.group(1):
            self.send_line('501 Usage: MAKE "name"')
            return
        if self.login.upper() not in self.board.creators:
            self.send_line("403 You may not create topics")
            return
        if self.board.by_name(quoted.group(1)):
            self.send_line(f"500 A topic named {quoted.group(1)} exists")
            return
        number = max(self.board.topics, default=0) + 1
        topic = Topic(number, quoted.group(1), "", [], acl={"DEFAULT": ["READ", "POST", "JOIN"],
                                                            self.login: list(OWNER)})
        self.board.topics[number] = topic
        self.send_line(f"201 {number} Topic created")

    def do_sett(self, rest):
        topic = self.selected("CHANGE_TOPIC")
        if not topic:
            return
        setting, _, value = rest.strip().partition(" ")
        setting = setting.upper()
        quoted = QUOTED.match(value.strip())
        if setting in ("MODERATED", "UNMODERATED"):
            topic.moderated = setting == "MODERATED"
        elif setting in ("PUBLIC", "PRIVATE"):
            topic.private = setting == "PRIVATE"
        elif setting == "NAME" and quoted and quoted.group(1):
            other = self.board.by_name(quoted.group(1))
            if other is not None and other is not topic:
                self.send_line(f"500 A topic named {quoted.group(1)} exists")
                return
            topic.name = quoted.group(1)
        else:
            self.send_line(f"501 Unknown setting {rest.strip()}")
            return
        self.send_line("200 Setting changed")

    def list_acls(self):
        topic = self.topic
        if topic is None or not (topic.holds(self.login, "VIEW_ACCESS") or topic.holds(self.login, "CHANGE_TOPIC")):
            self.send_line("403 You may not view the permissions here")
            return
        lines = ["200 Permissions follow"]
        for who in ["DEFAULT"] + sorted(w for w in topic.acl if w != "DEFAULT"):
            held = topic.acl[who]
            lines.append("DEFAULT:" if who == "DEFAULT" else f"USER: {who}")
            for p in PERMISSIONS:
                if p in held:
                    lines.append(f"{p} ON")
                elif who != "DEFAULT" and f"-{p}" in held:
                    lines.append(f"{p} OFF")
                elif who == "DEFAULT":
                    lines.append(f"{p} OFF")
            lines.append(".")
        self.send_lines(lines + ["."])

    def do_seta(self, rest):
        topic = self.selected()
        if not topic:
            return
        if not (topic.holds(self.login, "ADMIN") or topic.holds(self.login, "CHANGE_TOPIC")):
            self.send_line("403 You may not change permissions here")
            return
        parts = rest.split()
        if len(parts) != 2 or parts[1][:1] not in "+-" or parts[1][1:] not in PERMISSIONS:
            self.send_line("501 Usage: SETA LOGIN +PERMISSION or -PERMISSION")
            return
        who, (sign, permission) = parts[0].upper(), (parts[1][0], parts[1][1:])
        if who not in {u.upper() for u in self.server.users} and who != "DEFAULT":
            self.send_line(f"511 No account named {parts[0]}")
            return
        held = topic.acl.setdefault(who, set())
        held.discard(permission)
        held.discard(f"-{permission}")
        if sign == "+":
            held.add(permission)
        elif who != "DEFAULT":
            held.add(f"-{permission}")
        self.send_line(f"200 {permission} {'granted to' if sign == '+' else 'revoked from'} {who}")

    def do_okay(self, rest):
        permission = rest.strip().upper()
        if permission == "MAKE":
            allowed = self.login.upper() in self.board.creators
        else:
            topic = self.topic
            allowed = topic is not None and topic.holds(self.login, permission)
        self.send_line("200 Yes" if allowed else f"403 You do not hold {permission}")

    # Texts.

    def read_text(self):
        """Lines up to ".", a leading doubled dot undone; None when the client left."""
        lines = []
        while (line := self.readline()) is not None:
            if line == ".":
                return lines
            lines.append(line[1:] if line.startswith(".") else line)
        return None

    @staticmethod
    def stuffed(lines):
        return ["." + l if l.startswith(".") else l for l in lines]


def make_server(ctx, port):
    server = CampusServer(ctx, port, BellvarHandler)
    server.users = load_users(ctx.data_dir)
    server.board = Board(Path(ctx.data_dir, "bellvar", "topics.json"))
    return server
