"""The mail-folder server (IMAP4rev1, the part a reader uses): the campus
users' mail as folders on the server, with read marks kept there.

    * OK greeting
    CAPABILITY                       IMAP4rev1 AUTH=PLAIN LITERAL+ UIDPLUS
    LOGIN user password              a campus account (expired ones refused)
    AUTHENTICATE PLAIN [initial]     the same, base64 "\\0user\\0password"
    LIST / LSUB reference pattern    the folders, "/" between levels
    STATUS folder (MESSAGES UNSEEN UIDNEXT UIDVALIDITY RECENT)
    SELECT / EXAMINE folder
    FETCH / UID FETCH set items      FLAGS UID ENVELOPE RFC822.SIZE
                                     INTERNALDATE BODY[] BODY.PEEK[]
                                     BODY[HEADER] BODY.PEEK[HEADER] RFC822
    STORE / UID STORE set +FLAGS / -FLAGS / FLAGS (list)
    SEARCH / UID SEARCH ALL | UNSEEN
    NOOP, CHECK, CLOSE, LOGOUT

INBOX is the user's mailbox file in the mail folder, the one the campus's
mail server delivers into, read afresh at each SELECT so that a message just
sent shows up. The other folders come from data/imap/USER/, one mbox file a
folder, a sub-folder a sub-directory ("Lists/campus.mbox" is "Lists/campus").
Flags live in memory for the run: a message read is \\Seen until the campus
stops. A message whose header has "Status: RO" starts \\Seen.
"""

import base64
import email.utils
import re
import threading
from email.parser import BytesHeaderParser
from email.policy import compat32
from pathlib import Path

from service import CampusServer, LineHandler
from users import load_users

CAPABILITIES = "IMAP4rev1 AUTH=PLAIN LITERAL+ UIDPLUS"
UIDVALIDITY = 1993
ATOM = re.compile(rb'[^\s()"{}\[\]]+')


class Message:
    def __init__(self, uid, raw):
        self.uid = uid
        self.raw = raw
        self.flags = set()
        head = raw.split(b"\r\n\r\n", 1)[0]
        self.header = BytesHeaderParser(policy=compat32).parsebytes(head + b"\r\n\r\n")
        if "R" in (self.header.get("Status") or ""):
            self.flags.add("\\Seen")

    def date(self):
        parsed = email.utils.parsedate_tz(self.header.get("Date") or "")
        when = email.utils.mktime_tz(parsed) if parsed else 0
        return email.utils.formatdate(when, localtime=False).replace(",", "")


def split_mbox(data):
    """The messages of an mbox file as CRLF texts, without their "From " lines."""
    messages = []
    current = None
    for line in data.split(b"\n"):
        if line.startswith(b"From "):
            if current is not None:
                messages.append(current)
            current = []
            continue
        if current is not None:
            current.append(line.rstrip(b"\r"))
    if current is not None:
        messages.append(current)
    out = []
    for lines in messages:
        while lines and lines[-1] == b"":
            lines.pop()
        out.append(b"\r\n".join(l[1:] if l.startswith(b">From ") else l for l in lines) + b"\r\n")
    return out


class Folder:
    def __init__(self, path):
        self.path = path
        self.messages = []
        self.next_uid = 1
        self.refresh()

    def refresh(self):
        """Reads the file again; messages already known keep their UIDs and flags."""
        try:
            texts = split_mbox(self.path.read_bytes())
        except FileNotFoundError:
            texts = []
        known = {m.raw: m for m in self.messages}
        fresh = []
        for raw in texts:
            message = known.pop(raw, None)
            if message is None:
                message = Message(self.next_uid, raw)
                self.next_uid += 1
            fresh.append(message)
        self.messages = fresh


class ImapServer(CampusServer):
    def __init__(self, ctx, port, handler):
        super().__init__(ctx, port, handler)
        self.users = load_users(ctx.data_dir)
        self.data = Path(ctx.data_dir) / "imap"
        self.mail_dir = Path(ctx.mail_dir)
        self.lock = threading.Lock()
        self.folders = {}

    def folder_paths(self, login):
        """Folder name -> mbox path for one user, INBOX first."""
        paths = {"INBOX": self.mail_dir / login}
        base = self.data / login
        if base.is_dir():
            for path in sorted(base.rglob("*.mbox")):
                name = "/".join(path.relative_to(base).with_suffix("").parts)
                paths[name] = path
        return paths

    def folder(self, login, name):
        paths = self.folder_paths(login)
        key = "INBOX" if name.upper() == "INBOX" else name
        if key not in paths:
            return None
        with self.lock:
            folder = self.folders.get((login, key))
            if folder is None:
                folder = self.folders[(login, key)] = Folder(paths[key])
            else:
                folder.refresh()
            return folder


def quoted(value):
    """An IMAP string: NIL, a quoted string, or a literal for what quoting cannot carry."""
    if value is None:
        return b"NIL"
    data = value if isinstance(value, bytes) else str(value).encode("latin-1", "replace")
    if any(c in data for c in b'\r\n"\\') or any(c > 126 for c in data):
        return b"{%d}\r\n" % len(data) + data
    return b'"' + data + b'"'


def addresses(text):
    if not text:
        return b"NIL"
    parts = []
    for name, address in email.utils.getaddresses([text]):
        mailbox, _, host = address.partition("@")
        parts.append(b"(" + b" ".join([quoted(name or None), b"NIL", quoted(mailbox or None),
                                       quoted(host or None)]) + b")")
    return b"(" + b"".join(parts) + b")" if parts else b"NIL"


def envelope(message):
    h = message.header
    sender = h.get("Sender") or h.get("From")
    reply = h.get("Reply-To") or h.get("From")
    return b"(" + b" ".join([
        quoted(h.get("Date")), quoted(h.get("Subject")), addresses(h.get("From")),
        addresses(sender), addresses(reply), addresses(h.get("To")), addresses(h.get("Cc")),
        addresses(h.get("Bcc")), quoted(h.get("In-Reply-To")), quoted(h.get("Message-Id")),
    ]) + b")"


def parse_set(text, highest):
    """The numbers a sequence set names ("1:4,7,9:*"), at most highest."""
    numbers = set()
    for piece in text.split(","):
        first, _, last = piece.partition(":")
        a = highest if first == "*" else int(first)
        b = a if not last else (highest if last == "*" else int(last))
        if a > b:
            a, b = b, a
        numbers.update(range(a, min(b, highest) + 1))
    return numbers


class ImapHandler(LineHandler):
    service = "imap"

    def setup(self):
        super().setup()
        self.login = None
        self.selected = None
        self.readonly = False

    def send(self, data):
        self.send_bytes(data + b"\r\n")

    def read_arguments(self, rest):
        """The argument tokens of a command line, reading literals as they come:
        strings, atoms and parenthesised lists (as nested Python lists)."""
        data = rest.encode("latin-1")
        tokens, stack, i = [], [], 0
        while True:
            while i < len(data) and data[i] == 32:
                i += 1
            if i >= len(data):
                break
            c = data[i:i + 1]
            if c == b"(":
                stack.append(tokens)
                tokens = []
                i += 1
            elif c == b")":
                if not stack:
                    raise ValueError("unbalanced parenthesis")
                inner, tokens = tokens, stack.pop()
                tokens.append(inner)
                i += 1
            elif c == b'"':
                j, out = i + 1, bytearray()
                while j < len(data) and data[j:j + 1] != b'"':
                    if data[j:j + 1] == b"\\":
                        j += 1
                    out += data[j:j + 1]
                    j += 1
                if j >= len(data):
                    raise ValueError("unterminated string")
                tokens.append(out.decode("latin-1"))
                i = j + 1
            elif c == b"{" and data.endswith(b"}") and data.rfind(b"{") == i:
                announced = data[i + 1:-1]
                plus = announced.endswith(b"+")
                count = int(announced.rstrip(b"+"))
                if count > 1 << 20:
                    raise ValueError("literal too long")
                if not plus:
                    self.send(b"+ go ahead")
                literal = self.read_exact(count)
                if len(literal) != count:
                    raise ValueError("literal cut short")
                tokens.append(literal.decode("latin-1"))
                line = self.readline()
                if line is None:
                    raise ValueError("connection closed")
                data, i = line.encode("latin-1"), 0
            else:
                match = ATOM.match(data, i)
                if not match:
                    raise ValueError("bad token")
                word = match.group(0)
                # BODY[HEADER] and BODY.PEEK[] carry brackets inside the atom.
                end = match.end()
                if end < len(data) and data[end:end + 1] == b"[":
                    close = data.find(b"]", end)
                    if close < 0:
                        raise ValueError("unterminated section")
                    word = data[i:close + 1]
                    end = close + 1
                tokens.append(word.decode("latin-1"))
                i = end
        if stack:
            raise ValueError("unbalanced parenthesis")
        return tokens

    def handle(self):
        self.send(b"* OK [CAPABILITY " + CAPABILITIES.encode() + b"] Morlo campus mail folders ready")
        while True:
            line = self.readline()
            if line is None:
                return
            tag, _, rest = line.partition(" ")
            command, _, rest = rest.partition(" ")
            if not tag or not command:
                self.send(b"* BAD empty command")
                continue
            try:
                args = self.read_arguments(rest)
            except (ValueError, UnicodeError) as fault:
                self.send(tag.encode("latin-1") + b" BAD " + str(fault).encode())
                continue
            command = command.upper()
            uid = False
            if command == "UID" and args:
                uid, command, args = True, str(args[0]).upper(), args[1:]
            method = getattr(self, "do_" + command.lower(), None)
            if method is None or (self.login is None and command not in
                                  ("CAPABILITY", "LOGIN", "AUTHENTICATE", "NOOP", "LOGOUT")):
                self.send(tag.encode("latin-1") + b" BAD command unknown or not allowed now")
                continue
            try:
                outcome = method(args, uid) if command in ("FETCH", "STORE", "SEARCH") else method(args)
            except (IndexError, ValueError, TypeError):
                outcome = b"BAD arguments invalid"
            self.send(tag.encode("latin-1") + b" " + outcome)
            if command == "LOGOUT":
                return

    def do_capability(self, args):
        self.send(b"* CAPABILITY " + CAPABILITIES.encode())
        return b"OK CAPABILITY completed"

    def do_noop(self, args):
        if self.selected is not None:
            self.announce()
        return b"OK NOOP completed"

    do_check = do_noop

    def do_logout(self, args):
        self.send(b"* BYE logging out")
        return b"OK LOGOUT completed"

    def authenticate(self, login, password):
        user = self.server.users.get(login)
        if user is None or not user.active or user.password != password:
            return b"NO [AUTHENTICATIONFAILED] Invalid credentials"
        self.login = login
        return b"OK [CAPABILITY " + CAPABILITIES.encode() + b"] logged in"

    def do_login(self, args):
        return self.authenticate(str(args[0]), str(args[1]))

    def do_authenticate(self, args):
        if str(args[0]).upper() != "PLAIN":
            return b"NO mechanism not supported"
        if len(args) > 1:
            answer = str(args[1])
        else:
            self.send(b"+ ")
            answer = self.readline() or ""
        try:
            _, login, password = base64.b64decode(answer, validate=True).decode("latin-1").split("\0")
        except (ValueError, UnicodeError):
            return b"BAD invalid base64 answer"
        return self.authenticate(login, password)

    def do_list(self, args):
        reference, pattern = str(args[0]), str(args[1])
        names = list(self.server.folder_paths(self.login))
        # Parents that hold folders of their own but no messages.
        parents = {"/".join(n.split("/")[:k]) for n in names for k in range(1, n.count("/") + 1)}
        regex = re.compile("^" + re.escape(reference + pattern).replace(r"\*", ".*")
                           .replace("%", "[^/]*") + "$", re.IGNORECASE)
        for name in names + sorted(parents - set(names)):
            if not regex.match(name):
                continue
            attributes = []
            if name in parents:
                attributes.append(b"\\HasChildren")
            else:
                attributes.append(b"\\HasNoChildren")
            if name not in self.server.folder_paths(self.login):
                attributes.append(b"\\Noselect")
            self.send(b"* LIST (" + b" ".join(attributes) + b') "/" ' + quoted(name))
        return b"OK LIST completed"

    do_lsub = do_list

    def do_status(self, args):
        folder = self.server.folder(self.login, str(args[0]))
        if folder is None:
            return b"NO no such folder"
        values = {
            "MESSAGES": len(folder.messages),
            "RECENT": 0,
            "UNSEEN": sum(1 for m in folder.messages if "\\Seen" not in m.flags),
            "UIDNEXT": folder.next_uid,
            "UIDVALIDITY": UIDVALIDITY,
        }
        items = [f"{item.upper()} {values[item.upper()]}" for item in args[1]]
        self.send(b"* STATUS " + quoted(str(args[0])) + b" (" + " ".join(items).encode() + b")")
        return b"OK STATUS completed"

    def announce(self):
        folder = self.selected
        self.send(b"* %d EXISTS" % len(folder.messages))
        self.send(b"* 0 RECENT")

    def do_select(self, args, readonly=False):
        folder = self.server.folder(self.login, str(args[0]))
        if folder is None:
            self.selected = None
            return b"NO no such folder"
        self.selected, self.readonly = folder, readonly
        self.send(b"* FLAGS (\\Seen \\Answered \\Flagged \\Deleted \\Draft)")
        self.announce()
        self.send(b"* OK [UIDVALIDITY %d] UIDs valid" % UIDVALIDITY)
        self.send(b"* OK [UIDNEXT %d] predicted next UID" % folder.next_uid)
        return b"OK [READ-ONLY] EXAMINE completed" if readonly else b"OK [READ-WRITE] SELECT completed"

    def do_examine(self, args):
        return self.do_select(args, readonly=True)

    def do_close(self, args):
        self.selected = None
        return b"OK CLOSE completed"

    def chosen(self, text, uid):
        """(sequence number, message) pairs a set names."""
        messages = self.selected.messages
        if uid:
            highest = messages[-1].uid if messages else 0
            wanted = parse_set(text, highest)
            return [(n, m) for n, m in enumerate(messages, 1) if m.uid in wanted]
        wanted = parse_set(text, len(messages))
        return [(n, messages[n - 1]) for n in sorted(wanted) if n >= 1]

    def do_fetch(self, args, uid):
        if self.selected is None:
            return b"BAD no folder selected"
        items = args[1] if isinstance(args[1], list) else [args[1]]
        items = [str(i).upper() for i in items]
        if items == ["ALL"]:
            items = ["FLAGS", "INTERNALDATE", "RFC822.SIZE", "ENVELOPE"]
        if uid and "UID" not in items:
            items.insert(0, "UID")
        for number, message in self.chosen(str(args[0]), uid):
            parts = []
            for item in items:
                if item in ("BODY[]", "RFC822") and not self.readonly:
                    message.flags.add("\\Seen")
                if item == "UID":
                    parts.append(b"UID %d" % message.uid)
                elif item == "FLAGS":
                    parts.append(b"FLAGS (" + " ".join(sorted(message.flags)).encode() + b")")
                elif item == "RFC822.SIZE":
                    parts.append(b"RFC822.SIZE %d" % len(message.raw))
                elif item == "INTERNALDATE":
                    parts.append(b'INTERNALDATE "' + message.date().encode() + b'"')
                elif item == "ENVELOPE":
                    parts.append(b"ENVELOPE " + envelope(message))
                elif item in ("BODY[]", "BODY.PEEK[]", "RFC822"):
                    name = b"RFC822" if item == "RFC822" else b"BODY[]"
                    parts.append(name + b" {%d}\r\n" % len(message.raw) + message.raw)
                elif item in ("BODY[HEADER]", "BODY.PEEK[HEADER]"):
                    head = message.raw.split(b"\r\n\r\n", 1)[0] + b"\r\n\r\n"
                    parts.append(b"BODY[HEADER] {%d}\r\n" % len(head) + head)
                else:
                    raise ValueError(item)
            self.send(b"* %d FETCH (" % number + b" ".join(parts) + b")")
        return b"OK FETCH completed"

    def do_store(self, args, uid):
        if self.selected is None:
            return b"BAD no folder selected"
        if self.readonly:
            return b"NO folder is read-only"
        how = str(args[1]).upper()
        flags = args[2] if isinstance(args[2], list) else [args[2]]
        flags = {str(f) for f in flags}
        for number, message in self.chosen(str(args[0]), uid):
            if how.startswith("+FLAGS"):
                message.flags |= flags
            elif how.startswith("-FLAGS"):
                message.flags -= flags
            elif how.startswith("FLAGS"):
                message.flags = set(flags)
            else:
                raise ValueError(how)
            if not how.endswith(".SILENT"):
                extra = b"UID %d " % message.uid if uid else b""
                self.send(b"* %d FETCH (" % number + extra + b"FLAGS ("
                          + " ".join(sorted(message.flags)).encode() + b"))")
        return b"OK STORE completed"

    def do_search(self, args, uid):
        if self.selected is None:
            return b"BAD no folder selected"
        key = str(args[0]).upper() if args else "ALL"
        found = []
        for number, message in enumerate(self.selected.messages, 1):
            if key == "ALL" or (key == "UNSEEN" and "\\Seen" not in message.flags):
                found.append(message.uid if uid else number)
        self.send(b"* SEARCH" + b"".join(b" %d" % n for n in found))
        return b"OK SEARCH completed"


def make_server(ctx, port):
    return ImapServer(ctx, port, ImapHandler)
