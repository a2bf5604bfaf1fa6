"""A Dovecot of its own on a free loopback port, for the tests and the
benchmark: one passwd-file user whose maildir lies in a temporary folder,
plain IMAP on loopback (and IMAP over TLS from the first byte when a
certificate is given). Used as a context manager, it always stops again."""

import shutil
import socket
import subprocess
import tempfile
import time
from pathlib import Path

NOBODY = 65534


def freeport():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def message(n, subject, body, extra=""):
    """A small message in the wire's CR LF form."""
    return (f"From: Sender {n} <sender{n}@example.org>\r\nTo: reader@localhost\r\n"
            f"Subject: {subject}\r\nDate: Mon, 6 Sep 1993 08:{n % 60:02d}:00 -0400\r\n"
            f"Message-Id: <{n}@example.org>\r\n{extra}\r\n{body}\r\n")


class Dovecot:
    def __init__(self, user, password, messages=(), cert=None, key=None):
        """messages: (file name, text) pairs delivered into the user's INBOX
        before the server starts; a name ending in ":2,S" is read already."""
        self.user = user
        self.password = password
        self.messages = messages
        self.cert, self.key = cert, key
        self.tmp = None
        self.process = None
        self.port = self.tlsport = None

    def __enter__(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="wmdovecot")
        base = Path(self.tmp.name)
        # Dovecot's own users (the mail user, the auth worker) read below here.
        base.chmod(0o755)
        self.base = base
        self.port = freeport()
        self.tlsport = freeport() if self.cert else 0
        maildir = base / "home" / self.user / "Maildir"
        for folder in ("new", "cur", "tmp"):
            (maildir / folder).mkdir(parents=True)
        for name, text in self.messages:
            (maildir / ("cur" if ":2," in name else "new") / name).write_text(text)
        subprocess.run(["chown", "-R", f"{NOBODY}:{NOBODY}", str(base / "home")], check=True)
        (base / "passwd").write_text(f"{self.user}:{{PLAIN}}{self.password}::::\n")
        (base / "run").mkdir()
        ssl = "no"
        if self.cert:
            ssl = f"yes\nssl_cert = <{self.cert}\nssl_key = <{self.key}"
        self.conf = base / "dovecot.conf"
        self.conf.write_text(f"""
protocols = imap
listen = 127.0.0.1
base_dir = {base}/run
state_dir = {base}/state
log_path = {base}/dovecot.log
ssl = {ssl}
disable_plaintext_auth = no
auth_mechanisms = plain
first_valid_uid = 1
mail_location = maildir:{base}/home/%u/Maildir
passdb {{
  driver = passwd-file
  args = scheme=PLAIN {base}/passwd
}}
userdb {{
  driver = static
  args = uid={NOBODY} gid={NOBODY} home={base}/home/%u
}}
service imap-login {{
  chroot =
  inet_listener imap {{
    address = 127.0.0.1
    port = {self.port}
  }}
  inet_listener imaps {{
    address = 127.0.0.1
    port = {self.tlsport}
  }}
}}
service anvil {{
  chroot =
}}
""")
        self.process = subprocess.Popen(["dovecot", "-F", "-c", str(self.conf)], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return self
            except OSError:
                time.sleep(0.1)
        self.stop()
        raise RuntimeError("Dovecot did not start: " + self.log())

    def __exit__(self, *exc):
        self.stop()

    def log(self):
        path = self.base / "dovecot.log"
        return path.read_text("latin-1") if path.exists() else ""

    def kick(self):
        """Ends the user's connections, as an idle time-out would."""
        subprocess.run(["doveadm", "-c", str(self.conf), "kick", self.user], check=True, capture_output=True)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.tmp:
            self.tmp.cleanup()
            self.tmp = None

    @staticmethod
    def available():
        return shutil.which("dovecot") is not None
