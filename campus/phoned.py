"""The phone book: a directory server that answers one-line queries such as
"query name=lovelace phone=0142 return all" with numbered person records.

Replies: "102:" and a count, then one "-200:MATCH:field text" line per field
of each match (matches counted from 1), then "200:Ok.". A refusal is a single
line with a 5xx code. The people come from data/phone/people.txt: records of
"field: value" lines separated by empty lines.
"""

import re
from pathlib import Path

from service import ENCODING, CampusServer, LineHandler

SEARCHABLE = ("name", "phone", "email", "address")
MAX_MATCHES = 10
LABEL_WIDTH = 10

_CRITERION = re.compile(r"(?:^|\s+)(name|phone|email|address)=")
_RETURN = re.compile(r"(?:^|\s+)return(\s+\w+)*\s*$")


def load_people(path):
    people, record = [], []
    for raw in Path(path).read_text(ENCODING).splitlines() + [""]:
        if raw.startswith("#"):
            continue
        if not raw.strip():
            if record:
                people.append(record)
            record = []
            continue
        key, colon, value = raw.partition(":")
        if not colon:
            raise ValueError(f"{path}: not a 'field: value' line: {raw!r}")
        record.append((key.strip().lower(), value.strip()))
    return people


def parse_query(rest):
    """The criteria of a query's arguments; a leading bare word is a name."""
    rest = _RETURN.sub("", rest)
    pieces = _CRITERION.split(rest)
    criteria = {}
    if pieces[0].strip():
        criteria["name"] = pieces[0].strip()
    for key, value in zip(pieces[1::2], pieces[2::2]):
        if value.strip():
            criteria[key] = value.strip()
    return criteria


def _digits(text):
    return re.sub(r"\D", "", text)


def matches(record, criteria):
    fields = {}
    for key, value in record:
        fields.setdefault(key, value)
    for key, wanted in criteria.items():
        have = fields.get(key, "")
        if key == "name":
            # Every word asked for must begin a word of the name, so that
            # "ada" and "love" both find Ada Lovelace.
            words = have.lower().split()
            if not all(any(w.startswith(q) for w in words) for q in wanted.lower().split()):
                return False
        elif key == "phone":
            if not _digits(wanted) or _digits(wanted) not in _digits(have):
                return False
        elif wanted.lower() not in have.lower():
            return False
    return True


class PhoneHandler(LineHandler):
    service = "phone"

    def handle(self):
        while (line := self.readline()) is not None:
            command, _, rest = line.strip().partition(" ")
            command = command.lower()
            if command == "query":
                self.query(rest)
            elif command in ("quit", "exit", "stop"):
                self.send_line("200:Bye!")
                return
            elif command == "help":
                self.send_lines([
                    "-200:1:query name=NAME phone=NUMBER email=ADDRESS address=PLACE return all",
                    "-200:1:Give at least one field; all that are given must match.",
                    "200:Ok."])
            elif command:
                self.send_line("598:Command unknown.")

    def query(self, rest):
        criteria = parse_query(rest)
        if not criteria:
            self.send_line("507:No search criteria given.")
            return
        found = [r for r in self.server.people if matches(r, criteria)]
        if not found:
            self.send_line("501:No matches to your query.")
            return
        if len(found) > MAX_MATCHES:
            self.send_line(f"502:Too many entries to print ({len(found)}); please be more specific.")
            return
        count = "There was 1 match" if len(found) == 1 else f"There were {len(found)} matches"
        reply = [f"102:{count} to your request."]
        for index, record in enumerate(found, 1):
            reply += [f"-200:{index}:{key.rjust(LABEL_WIDTH)}: {value}" for key, value in record]
        reply.append("200:Ok.")
        self.send_lines(reply)


def make_server(ctx, port):
    people = load_people(Path(ctx.data_dir, "phone", "people.txt"))
    server = CampusServer(ctx, port, PhoneHandler)
    server.people = people
    return server
