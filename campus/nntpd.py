"""The campus news server: a small NNTP server (GROUP, XHDR Subject, LIST,
NEWGROUPS, ARTICLE, HEAD, POST) over the groups in data/news/.

data/news/active.txt lists the groups, one a line: the name and when it was
created, as seconds since 1970 or "start" for a group created as the campus
starts (so it shows up as new). Each group is a folder of articles named by
their numbers; a number without a file has expired. Posted articles are kept
in the posts folder the campus is given, never in the data folder, and are
numbered after the group's highest article.
"""

import calendar
import threading
import time
from pathlib import Path

from service import CampusServer, LineHandler

POSTING_OK = "200 Morlo College news server ready (posting ok)"


class Spool:
    def __init__(self, data_dir, posts_dir):
        self.posts = Path(posts_dir)
        self.lock = threading.Lock()
        self.groups = {}
        self.created = {}
        started = int(time.time())
        root = Path(data_dir, "news")
        for raw in (root / "active.txt").read_text("latin-1").splitlines():
            if not raw.strip() or raw.startswith("#"):
                continue
            name, when = raw.split()[:2]
            self.created[name] = started if when == "start" else int(when)
            self.groups[name] = {}
            folder = root / name
            if folder.is_dir():
                for f in folder.iterdir():
                    if f.name.isdigit():
                        self.groups[name][int(f.name)] = f.read_bytes()
        for name in self.groups:
            folder = self.posts / name
            if folder.is_dir():
                for f in folder.iterdir():
                    if f.name.isdigit():
                        self.groups[name][int(f.name)] = f.read_bytes()

    def range(self, name):
        articles = self.groups[name]
        if not articles:
            return 0, 1, 0
        return len(articles), min(articles), max(articles)

    def post(self, article):
        """Files the article under every group it names that exists here;
        answers an error text, or None when it was filed."""
        header = article.split(b"\n\n", 1)[0].decode("latin-1")
        fields = {}
        for line in header.split("\n"):
            if ":" in line and not line[:1].isspace():
                key, value = line.split(":", 1)
                fields.setdefault(key.strip().lower(), value.strip())
        author = fields.get("from", "")
        if "@" not in author:
            return "441 From: needs an address"
        if not fields.get("subject"):
            return "441 Subject: is missing"
        names = [n.strip() for n in fields.get("newsgroups", "").split(",") if n.strip() in self.groups]
        if not names:
            return "441 no such newsgroup"
        with self.lock:
            for name in names:
                number = max(self.groups[name], default=0) + 1
                folder = self.posts / name
                folder.mkdir(parents=True, exist_ok=True)
                (folder / str(number)).write_bytes(article)
                self.groups[name][number] = article
        return None


def header_of(article):
    return article.split(b"\n\n", 1)[0]


def field(article, name):
    for line in header_of(article).decode("latin-1").split("\n"):
        if line.lower().startswith(name.lower() + ":"):
            return line.split(":", 1)[1].strip()
    return ""


def since(date):
    """Seconds since 1970 of a NEWGROUPS date "YYMMDD HHMMSS" (local time,
    or Greenwich time with GMT); None when it is not one."""
    parts = date.split()
    if len(parts) < 2 or len(parts[0]) not in (6, 8) or len(parts[1]) != 6:
        return None
    if not (parts[0].isdigit() and parts[1].isdigit()):
        return None
    day = parts[0]
    year = int(day[:-4])
    if len(day) == 6:
        year += 2000 if year < 70 else 1900
    fields = (year, int(day[-4:-2]), int(day[-2:]), int(parts[1][:2]), int(parts[1][2:4]),
              int(parts[1][4:]), 0, 0, -1)
    try:
        if len(parts) > 2 and parts[2].upper() == "GMT":
            return calendar.timegm(fields)
        return int(time.mktime(fields))
    except (OverflowError, ValueError):
        return None


class NNTPHandler(LineHandler):
    service = "nntp"

    def handle(self):
        spool = self.server.spool
        group = None
        self.send_line(POSTING_OK)
        while True:
            line = self.readline()
            if line is None:
                return
            words = line.split()
            verb = words[0].upper() if words else ""
            if verb == "QUIT":
                self.send_line("205 closing connection")
                return
            if verb == "MODE":
                self.send_line(POSTING_OK)
            elif verb == "CAPABILITIES":
                offer = ["STARTTLS"] if self.can_start_tls() else []
                self.send_lines(["101 Capability list:", "VERSION 2", "READER", "POST", *offer, "."])
            elif verb == "STARTTLS" and self.can_start_tls():
                self.send_line("382 Continue with TLS negotiation")
                if not self.start_tls():
                    return
            elif verb == "GROUP" and len(words) == 2:
                if words[1] not in spool.groups:
                    self.send_line("411 no such news group")
                    continue
                group = words[1]
                count, first, last = spool.range(group)
                self.send_line(f"211 {count} {first} {last} {group}")
            elif verb == "LIST" and len(words) == 1:
                lines = ["215 list of newsgroups follows"]
                for name in sorted(spool.groups):
                    _, first, last = spool.range(name)
                    lines.append(f"{name} {last:010d} {first:010d} y")
                self.send_lines(lines + ["."])
            elif verb == "NEWGROUPS":
                when = since(" ".join(words[1:]))
                if when is None:
                    self.send_line("501 bad date")
                    continue
                lines = ["231 list of new newsgroups follows"]
                for name in sorted(spool.groups):
                    if spool.created[name] >= when:
                        _, first, last = spool.range(name)
                        lines.append(f"{name} {last:010d} {first:010d} y")
                self.send_lines(lines + ["."])
            elif verb == "XHDR" and len(words) == 3 and words[1].lower() == "subject":
                if group is None:
                    self.send_line("412 no newsgroup selected")
                    continue
                low, _, high = words[2].partition("-")
                if not low.isdigit() or (high and not high.isdigit()):
                    self.send_line("501 bad range")
                    continue
                low = int(low)
                high = int(high) if high else (low if "-" not in words[2] else 1 << 31)
                articles = spool.groups[group]
                lines = ["221 Subject fields follow"]
                lines += [f"{n} {field(articles[n], 'Subject')}" for n in sorted(articles) if low <= n <= high]
                self.send_lines(lines + ["."])
            elif verb in ("ARTICLE", "HEAD") and len(words) == 2 and words[1].isdigit():
                if group is None:
                    self.send_line("412 no newsgroup selected")
                    continue
                n = int(words[1])
                article = spool.groups[group].get(n)
                if article is None:
                    self.send_line("423 no such article number in this group")
                    continue
                mid = field(article, "Message-ID")
                if verb == "ARTICLE":
                    self.send_line(f"220 {n} {mid} article retrieved - head and body follow")
                    self.send_stuffed(article)
                else:
                    self.send_line(f"221 {n} {mid} article retrieved - head follows")
                    self.send_stuffed(header_of(article) + b"\n")
            elif verb == "POST" and len(words) == 1:
                self.send_line("340 send article to be posted. End with <CR-LF>.<CR-LF>")
                article = self.read_article()
                if article is None:
                    return
                refused = spool.post(article)
                self.send_line(refused or "240 article posted ok")
            else:
                self.send_line("500 command not recognized")

    def send_stuffed(self, data):
        lines = data.split(b"\n")
        if lines and lines[-1] == b"":
            lines.pop()
        out = bytearray()
        for line in lines:
            out += (b"." if line.startswith(b".") else b"") + line + b"\r\n"
        self.send_bytes(bytes(out) + b".\r\n")

    def read_article(self):
        lines = []
        while True:
            line = self.readline()
            if line is None:
                return None
            if line == ".":
                return ("\n".join(lines) + "\n").encode("latin-1")
            lines.append(line[1:] if line.startswith(".") else line)


def make_server(ctx, port):
    server = CampusServer(ctx, port, NNTPHandler)
    server.spool = Spool(ctx.data_dir, ctx.news_posts)
    return server
