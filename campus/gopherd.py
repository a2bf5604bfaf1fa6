"""The home server: Gopher and Gopher+ menus, documents, searches, question
forms, destination aliases and the online help, served from data/gopher/.

How a selector is answered:
  "" and "/"                      the Main Menu (index.menu at the top)
  the two help paths              help/index.menu
  "a" + destination               aliases/DESTINATION.menu
  .../search                      a word search over the documents below ...
  a directory with an index.menu  that menu
  NAME.menu                       that menu
  NAME.ask                        a Gopher+ item that asks questions first
  NAME.tar for a directory NAME   the directory streamed as a tar archive
  any other file                  the file, as text or binary by its name

Menu files are templates: fields may hold {host} and {NAME_port}; an empty or
missing host or port field means this server; a line without a TAB is an
information line; a line starting with "#" is a comment.
"""

import re
import tarfile
from pathlib import Path

from service import ENCODING, CampusServer, LineHandler, dot_stuffed

HELP_SELECTORS = ("1/doc/usersman.curses", "1/doc/userman.curses")
TEXT_SUFFIXES = {".txt", ".rtf", ".doc", ""}
DOCUMENT_TYPES = set("0459gIhMs")
SEARCH_NAME = "search"
ALIAS_NAME = re.compile(r"^[a-z0-9][a-z0-9._-]*$")
ANSWER_REF = re.compile(r"\$(\$|[1-9])")


class NotFound(Exception):
    pass


class Text:
    """A text body: dot-stuffed and terminated on the wire, "+-1" for Gopher+."""

    def __init__(self, data):
        self.data = data


class Binary:
    """A body of known size: sent raw, "+" and its byte count for Gopher+."""

    def __init__(self, data):
        self.data = data


class Stream:
    """A body produced while it is sent, so its size is not known: sent raw,
    "+-2" for Gopher+ (the data ends when the connection closes)."""

    def __init__(self, write_to):
        self.write_to = write_to


class Question:
    def __init__(self, kind, text, default=None):
        self.kind = kind
        self.text = text
        self.default = default

    def line(self):
        line = f" {self.kind}: {self.text}"
        return line if self.default is None else f"{line}\t{self.default}"


class AskFile:
    """A question form: "Say:"/"Ask:" lines, a line "---", then the answer
    text in which $1..$9 stand for the answers and $$ for a dollar sign."""

    def __init__(self, path):
        head, sep, body = path.read_text(ENCODING).partition("\n---\n")
        if not sep:
            raise ValueError(f"{path}: no '---' line between questions and answer")
        self.items = []
        for raw in head.splitlines():
            if not raw.strip() or raw.startswith("#"):
                continue
            kind, colon, rest = raw.partition(":")
            if not colon or kind.strip() not in ("Ask", "Say"):
                raise ValueError(f"{path}: not a question line: {raw!r}")
            text, tab, default = rest.strip(" ").partition("\t")
            self.items.append(Question(kind.strip(), text, default if tab else None))
        self.body = body

    @property
    def questions(self):
        return [q for q in self.items if q.kind == "Ask"]

    def answer(self, answers):
        values = list(answers)
        for i, question in enumerate(self.questions):
            if i >= len(values):
                values.append(question.default or "")
            elif values[i] == "" and question.default is not None:
                values[i] = question.default

        def fill(match):
            ref = match.group(1)
            if ref == "$":
                return "$"
            index = int(ref) - 1
            return values[index] if index < len(values) else ""

        return ANSWER_REF.sub(fill, self.body)


class MenuLine:
    def __init__(self, kind, name, selector, host, port, plus=None):
        self.kind = kind
        self.name = name
        self.selector = selector
        self.host = host
        self.port = port
        self.plus = plus

    def text(self):
        fields = [self.kind + self.name, self.selector, self.host, self.port]
        if self.plus is not None:
            fields.append(self.plus)
        return "\t".join(fields)


class Site:
    def __init__(self, ctx):
        self.ctx = ctx
        self.root = Path(ctx.data_dir, "gopher").resolve()
        if not (self.root / "index.menu").is_file():
            raise FileNotFoundError(f"no Main Menu at {self.root / 'index.menu'}")

    def own(self, line):
        return line.host == self.ctx.host_name and line.port == str(self.ctx.ports["gopher"])

    def menu_lines(self, path):
        here = str(self.ctx.ports["gopher"])
        lines = []
        for raw in path.read_text(ENCODING).splitlines():
            if raw.startswith("#"):
                continue
            if "\t" not in raw:
                lines.append(MenuLine("i", self.ctx.expand(raw), "", self.ctx.host_name, here))
                continue
            fields = [self.ctx.expand(f) for f in raw.split("\t")]
            fields += [""] * (4 - len(fields))
            head, selector, host, port = fields[:4]
            plus = "\t".join(fields[4:]) if len(fields) > 4 else None
            lines.append(MenuLine(head[:1], head[1:], selector,
                                  host or self.ctx.host_name, port or here, plus))
        return lines

    def menu(self, path):
        return Text("".join(l.text() + "\n" for l in self.menu_lines(path)).encode(ENCODING))

    def path_of(self, selector):
        parts = [p for p in selector.split("/") if p]
        path = self.root.joinpath(*parts).resolve()
        outside = path != self.root and self.root not in path.parents
        if outside or any(p.startswith(".") for p in parts):
            raise NotFound(f'Nothing is filed under "{selector}"')
        return path

    def lookup(self, selector):
        """What a selector names: ("menu"|"ask"|"search"|"tar"|"file", path)."""
        if selector in ("", "/"):
            return "menu", self.root / "index.menu"
        if selector in HELP_SELECTORS:
            return "menu", self.root / "help" / "index.menu"
        if selector.startswith("a") and "/" not in selector:
            name = selector[1:].lower()
            path = self.root / "aliases" / f"{name}.menu"
            if ALIAS_NAME.match(name) and path.is_file():
                return "menu", path
            raise NotFound(f'No destination called "{name}" is known here')
        path = self.path_of(selector)
        if path.is_dir() and (path / "index.menu").is_file():
            return "menu", path / "index.menu"
        if path.is_file():
            if path.suffix == ".menu":
                return "menu", path
            if path.suffix == ".ask":
                return "ask", path
            return "file", path
        if path.name == SEARCH_NAME and path.parent.is_dir():
            return "search", path.parent
        if path.suffix == ".tar" and path.with_suffix("").is_dir():
            return "tar", path.with_suffix("")
        raise NotFound(f'Nothing is filed under "{selector}"')

    def document(self, path):
        data = path.read_bytes()
        return Text(data) if path.suffix.lower() in TEXT_SUFFIXES else Binary(data)

    def archive(self, folder):
        def write_to(out):
            with tarfile.open(fileobj=out, mode="w|", format=tarfile.USTAR_FORMAT) as tar:
                for path in sorted(folder.rglob("*")):
                    if path.is_file() and not path.name.startswith("."):
                        tar.add(path, arcname=f"{folder.name}/{path.relative_to(folder)}")
        return Stream(write_to)

    def catalogue(self, folder):
        """The document items of every menu, once each, whose files lie in
        folder: what a search can find."""
        found = {}
        # Alias menus come last so that a document is found under the name
        # its own menu gives it.
        aliases = self.root / "aliases"
        menus = sorted(self.root.rglob("*.menu"), key=lambda p: (aliases in p.parents, p))
        for menu_path in menus:
            for line in self.menu_lines(menu_path):
                if line.kind not in DOCUMENT_TYPES or not self.own(line):
                    continue
                if line.selector in found:
                    continue
                try:
                    kind, path = self.lookup(line.selector)
                except NotFound:
                    continue
                if kind == "file" and (path == folder or folder in path.parents):
                    found[line.selector] = (line, path)
        return found.values()

    def search(self, folder, words):
        wanted = [w.lower() for w in words.split()]
        if not wanted:
            return Text(b"")
        hits = []
        for line, path in self.catalogue(folder):
            haystack = line.name.lower()
            if path.suffix.lower() in TEXT_SUFFIXES:
                haystack += "\n" + path.read_text(ENCODING).lower()
            if all(w in haystack for w in wanted):
                hits.append(line)
        hits.sort(key=lambda l: l.name.lower())
        return Text("".join(l.text() + "\n" for l in hits).encode(ENCODING))

    def attributes(self, selector, kind, path):
        """The Gopher+ attribute block of an item; for a question form it
        carries the +QUERY block."""
        type_char = {"menu": "1", "search": "7", "tar": "9"}.get(kind, "0")
        marker = "?" if kind == "ask" else "+"
        name = path.parent.name if path.name == "index.menu" else path.stem
        lines = [f"+INFO: {type_char}{name}\t{selector}\t{self.ctx.host_name}"
                 f"\t{self.ctx.ports['gopher']}\t{marker}",
                 "+ADMIN:", f" Admin: Campus Computing Services <gopher@{self.ctx.host_name}>"]
        if kind == "ask":
            lines.append("+QUERY:")
            lines += [q.line() for q in AskFile(path).items]
        return Text("".join(l + "\n" for l in lines).encode(ENCODING))


class GopherHandler(LineHandler):
    service = "gopher"

    def handle(self):
        line = self.readline()
        if line is None:
            return
        selector, *extra = line.split("\t")
        plus = bool(extra) and extra[0].startswith("+")
        attrs = bool(extra) and extra[0].startswith("!")
        site = self.server.site
        try:
            kind, path = site.lookup(selector)
            if attrs:
                self.reply(site.attributes(selector, kind, path), plus=True)
            elif kind == "search":
                self.reply(site.search(path, "\t".join(extra)), plus)
            elif kind == "menu":
                self.reply(site.menu(path), plus)
            elif kind == "ask":
                self.reply(self.answer_questions(AskFile(path), extra), plus)
            elif kind == "tar":
                self.reply(site.archive(path), plus)
            else:
                self.reply(site.document(path), plus)
        except NotFound as missing:
            self.refuse(str(missing), plus or attrs)
        except (OSError, ValueError) as fault:
            self.refuse(f"Server error: {fault}", plus or attrs)

    def answer_questions(self, form, extra):
        # The answers come as a Gopher+ data block after the request line:
        # "selector TAB + TAB 1", then "+-1", one answer per line, ".".
        if len(extra) < 2 or extra[1] != "1":
            raise NotFound("This item asks questions first; send the answers with it")
        header = self.readline() or ""
        answers = []
        if header == "+-1":
            while (answer := self.readline()) is not None and answer != ".":
                answers.append(answer)
        elif re.fullmatch(r"\+\d+", header):
            answers = self.read_exact(int(header[1:])).decode(ENCODING).splitlines()
        else:
            raise NotFound(f"Unreadable answer block {header!r}")
        return Text(form.answer(answers).encode(ENCODING))

    def reply(self, body, plus):
        if isinstance(body, Text):
            self.send_bytes((b"+-1\r\n" if plus else b"") + dot_stuffed(body.data))
        elif isinstance(body, Binary):
            self.send_bytes((b"+%d\r\n" % len(body.data) if plus else b"") + body.data)
        else:
            if plus:
                self.send_bytes(b"+-2\r\n")
            body.write_to(self.wfile)

    def refuse(self, message, plus):
        if plus:
            self.send_bytes(b"--1\r\n" + message.encode(ENCODING) + b"\r\n.\r\n")
        else:
            self.send_bytes(b"-" + message.encode(ENCODING) + b"\r\n")


def make_server(ctx, port):
    server = CampusServer(ctx, port, GopherHandler)
    try:
        server.site = Site(ctx)
    except Exception:
        server.server_close()
        raise
    return server
