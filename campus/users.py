"""The campus accounts, read from data/accounts/users.txt, one per line:

    login:password:full name:handle:e-mail:status

status is "active" or "expired". The account server checks passwords against
this table; servers that deliver or store per-user data can use it to know
who exists.
"""

from pathlib import Path

from service import ENCODING

STATUSES = ("active", "expired")


class User:
    def __init__(self, login, password, full_name, handle, email, status):
        self.login = login
        self.password = password
        self.full_name = full_name
        self.handle = handle
        self.email = email
        self.status = status

    @property
    def active(self):
        return self.status == "active"


def load_users(data_dir):
    path = Path(data_dir, "accounts", "users.txt")
    users = {}
    for number, raw in enumerate(path.read_text(ENCODING).splitlines(), 1):
        if not raw.strip() or raw.startswith("#"):
            continue
        fields = raw.split(":")
        if len(fields) != 6 or fields[5] not in STATUSES:
            raise ValueError(f"{path}:{number}: expected login:password:name:handle:email:status")
        user = User(*fields)
        users[user.login.lower()] = user
    return users
