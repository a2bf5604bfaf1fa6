"""The account server: checks a login name and password, hands out the
user's profile and records who is online from where.

    000 greeting
    HIMYNAMEIS login TAB password   2xx accepted, 510 wrong password,
                                    511 unknown login, 599 account expired
    PROF ME | PROF login            270, then KEY "value" lines, then "."
    LOGIN address port              2xx; address is the IPv4 address as one
                                    number (first byte lowest)
    QUIT                            221, then the connection closes

Login names are matched without regard to case; the profile's ACCTNAME gives
the name as it is filed.
"""

import ipaddress
import threading
import time

from service import CampusServer, LineHandler
from users import load_users


def address_text(number):
    """The dotted form of an address sent as one number, first byte lowest."""
    return str(ipaddress.IPv4Address(int(number).to_bytes(4, "little")))


class AccountHandler(LineHandler):
    service = "account"

    def handle(self):
        self.user = None
        self.send_line("000 Morlo account server ready")
        while (line := self.readline()) is not None:
            word, _, rest = line.partition(" ")
            action = {
                "HIMYNAMEIS": self.himynameis,
                "PROF": self.profile,
                "LOGIN": self.login,
            }.get(word.upper())
            if word.upper() == "QUIT":
                self.send_line("221 Goodbye")
                return
            if action is None:
                self.send_line(f"500 Unknown command {word}")
            else:
                action(rest)

    def himynameis(self, rest):
        login, tab, password = rest.partition("\t")
        if not tab or not login:
            self.send_line("501 Usage: HIMYNAMEIS login<TAB>password")
            return
        user = self.server.users.get(login.lower())
        if user is None:
            self.send_line(f"511 No account named {login}")
        elif user.password != password:
            self.send_line("510 Password incorrect")
        elif not user.active:
            self.send_line("599 Account expired; please see the Registrar")
        else:
            self.user = user
            self.send_line(f"200 Hello, {user.full_name}")

    def profile(self, rest):
        who = rest.strip()
        if who.upper() == "ME":
            if self.user is None:
                self.send_line("530 Please log in first")
                return
            user = self.user
        else:
            user = self.server.users.get(who.lower())
            if user is None:
                self.send_line(f"511 No account named {who}")
                return
        lines = ["270 Profile follows",
                 f'ACCTNAME "{user.login}"',
                 f'HANDLE "{user.handle}"',
                 f'LASTNAME "{user.full_name}"',
                 f'EMAIL "{user.email}"']
        seen = self.server.last_seen.get(user.login)
        if seen:
            lines.append(f'LASTON "{seen}"')
        lines.append(".")
        self.send_lines(lines)

    def login(self, rest):
        if self.user is None:
            self.send_line("530 Please log in first")
            return
        try:
            number, port = rest.split()
            where = address_text(number)
            port = int(port)
        except (ValueError, OverflowError):
            self.send_line("501 Usage: LOGIN address port")
            return
        with self.server.lock:
            self.server.online[self.user.login] = (where, port)
            self.server.last_seen[self.user.login] = time.strftime("%Y-%m-%d %H:%M")
        self.send_line(f"200 {self.user.login} is online at {where}")


def make_server(ctx, port):
    users = load_users(ctx.data_dir)
    server = CampusServer(ctx, port, AccountHandler)
    server.users = users
    server.online = {}
    server.last_seen = {}
    server.lock = threading.Lock()
    return server
