"""The mail server: takes mail for the campus users and appends it to their
mailbox files in the mail folder, where the client's inbox reads it.

    220 greeting
    HELO name | EHLO name    250
    VRFY user                250 for a campus user, 550 otherwise
    MAIL FROM: address       250 (angle brackets optional)
    RCPT TO: address         250 for a campus user, 550 otherwise
    DATA                     354, then the text up to a "." line, then 250
    RSET, NOOP               250
    QUIT                     221, then the connection closes

A user is named by the part of the address before "@" (any domain is this
campus), matched without regard to case; "helpdesk" takes mail too. Each
mailbox file is named after its user's login. A delivered message starts with
the "From " line the client sent as its first text line, else with one made
from the sender and the time; body lines that begin with "From " get ">" so
that they cannot start a message of their own.

At start the folder receives the demo messages of data/mail/ (NAME.mbox for
the user NAME) for every user whose mailbox does not exist yet.
"""

import re
import shutil
import threading
import time
from pathlib import Path

from service import ENCODING, CampusServer, LineHandler
from users import load_users

POSTMASTERS = ("helpdesk",)
ADDRESS = re.compile(r"^\s*<?\s*([^<>\s]*?)\s*>?\s*$")


class SmtpServer(CampusServer):
    def __init__(self, ctx, port, handler):
        super().__init__(ctx, port, handler)
        self.mailboxes = {login: user.full_name for login, user in load_users(ctx.data_dir).items()}
        for name in POSTMASTERS:
            self.mailboxes.setdefault(name, "Morlo Help Desk")
        self.mail_dir = Path(ctx.mail_dir)
        self.mail_dir.mkdir(parents=True, exist_ok=True)
        self.lock = threading.Lock()
        self.seed(Path(ctx.data_dir) / "mail")

    def seed(self, demo):
        if not demo.is_dir():
            return
        for source in sorted(demo.glob("*.mbox")):
            target = self.mail_dir / source.stem
            if source.stem in self.mailboxes and not target.exists():
                shutil.copyfile(source, target)

    def mailbox(self, address):
        """The login an address delivers to, or None for nobody here."""
        match = ADDRESS.match(address)
        if not match:
            return None
        local = match.group(1).partition("@")[0].lower()
        return local if local in self.mailboxes else None

    def deliver(self, logins, sender, lines):
        if lines and lines[0].startswith("From "):
            envelope, lines = lines[0], lines[1:]
        else:
            envelope = f"From {sender or 'MAILER-DAEMON'} {time.asctime()}"
        text = [envelope] + [">" + l if l.startswith("From ") else l for l in lines]
        if text[-1] != "":
            text.append("")
        data = "".join(l + "\n" for l in text).encode(ENCODING, "replace")
        with self.lock:
            for login in sorted(set(logins)):
                with open(self.mail_dir / login, "ab") as box:
                    box.write(data)


class SmtpHandler(LineHandler):
    service = "smtp"

    def handle(self):
        host = self.ctx.host_name
        self.reset()
        self.greeted = False
        self.send_line(f"220 {host} Morlo campus mail service ready")
        while (line := self.readline()) is not None:
            word, _, rest = line.partition(" ")
            word = word.upper()
            if word in ("HELO", "EHLO"):
                self.greeted = True
                self.reset()
                self.send_line(f"250 {host}")
            elif word == "VRFY":
                login = self.server.mailbox(rest)
                if login:
                    self.send_line(f"250 {self.server.mailboxes[login]} <{login}@{host}>")
                else:
                    self.send_line(f"550 5.1.1 <{rest.strip()}>: no such user here")
            elif word == "MAIL" and rest.upper().startswith("FROM:"):
                self.mail_from(rest[5:])
            elif word == "RCPT" and rest.upper().startswith("TO:"):
                self.rcpt_to(rest[3:])
            elif word == "DATA":
                if not self.data():
                    return
            elif word in ("RSET", "NOOP"):
                if word == "RSET":
                    self.reset()
                self.send_line("250 2.0.0 Ok")
            elif word == "QUIT":
                self.send_line("221 2.0.0 Bye")
                return
            else:
                self.send_line("502 5.5.2 Error: command not recognized")

    def reset(self):
        self.sender = None
        self.recipients = []

    def mail_from(self, address):
        match = ADDRESS.match(address)
        if not self.greeted:
            self.send_line("503 5.5.1 Error: send HELO first")
        elif not match:
            self.send_line("501 5.1.7 Bad sender address syntax")
        else:
            self.sender = match.group(1)
            self.recipients = []
            self.send_line("250 2.1.0 Ok")

    def rcpt_to(self, address):
        if self.sender is None:
            self.send_line("503 5.5.1 Error: need MAIL command")
            return
        login = self.server.mailbox(address)
        if login is None:
            self.send_line(f"550 5.1.1 <{address.strip()}>: Recipient address rejected: no such user")
            return
        self.recipients.append(login)
        self.send_line("250 2.1.5 Ok")

    def data(self):
        """Takes one text; False when the client went away in the middle."""
        if not self.recipients:
            self.send_line("554 5.5.1 Error: no valid recipients")
            return True
        self.send_line("354 End data with <CR><LF>.<CR><LF>")
        lines = []
        while (line := self.readline()) is not None:
            if line == ".":
                self.server.deliver(self.recipients, self.sender, lines)
                self.reset()
                self.send_line("250 2.0.0 Ok: queued")
                return True
            lines.append(line[1:] if line.startswith(".") else line)
        return False


def make_server(ctx, port):
    return SmtpServer(ctx, port, SmtpHandler)
