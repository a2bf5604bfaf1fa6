#!/usr/bin/env python3
"""Starts the demo campus on free loopback ports, writes a WinMorlo working
directory pointing at it, and runs a command there; the campus stops when the
command ends. Used by ./run and by the end-to-end tests.

With --serve it only serves: it prints the campus's "PORTS name=port ..." and
"READY" lines and keeps the campus until its standard input ends or it is
stopped, so a test in any language starts the campus the same way."""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CAMPUS = ROOT / "campus" / "campus.py"
SERVICES = ("gopher", "account", "phone", "ftp", "nntp", "smtp", "bellvar", "imap")
TLS_SERVICES = ("gophers", "nntps", "smtps")


class Campus:
    """The campus as a child process; a context manager that always stops it."""

    def __init__(self, log=None, maildir=None, data=None, tls_dir=None):
        self.log = log
        self.data = data
        # With a TLS folder the campus also serves over TLS, with its own CA kept there.
        self.tls_dir = tls_dir
        # Where the campus delivers mail; the working directories name it as
        # their mail path, so the inbox shows what was sent.
        self.scratch = None if maildir else tempfile.TemporaryDirectory(prefix="wmmail")
        self.maildir = Path(maildir or self.scratch.name)
        self.process = None
        self.ports = {}

    def __enter__(self):
        args = [sys.executable, str(CAMPUS)]
        for service in SERVICES + (TLS_SERVICES if self.tls_dir else ()):
            args += [f"--{service}-port", "0"]
        if self.tls_dir:
            args += ["--tls-dir", str(self.tls_dir)]
        if self.log:
            args += ["--log", str(self.log)]
        args += ["--mail-dir", str(self.maildir)]
        if self.data:
            args += ["--data", str(self.data)]
        # A session of its own: Ctrl+C typed to the program in front of the
        # campus must not reach the campus too and stop it.
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, text=True,
                                        start_new_session=True)
        for line in self.process.stdout:
            if line.startswith("PORTS "):
                self.ports = {k: int(v) for k, v in (f.split("=") for f in line.split()[1:])}
            elif line.strip() == "READY":
                return self
        self.stop()
        raise RuntimeError("the demo campus did not start")

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process:
            self.process.stdout.close()
        if self.scratch:
            self.scratch.cleanup()
            self.scratch = None


def write_workdir(workdir, ports, host="127.0.0.1", maildir=None, tls_dir=None, mail_host=None):
    """winmorlo.cnf with the fourteen values after BEGIN_HOSTS, and tmp.zor,
    which tells the reader to use them. The mail path is maildir, where the
    campus delivers (by default the folder "mail" in workdir). With the
    campus's TLS folder the home menu comes over gophers://, news turns to
    TLS by STARTTLS, mail goes to smtps://, and settings.CNF trusts the
    campus's CA, so no certificate question is asked. mail_host, when given,
    is the mail host text as written (a scheme and port in it)."""
    workdir = Path(workdir)
    workdir.mkdir(parents=True, exist_ok=True)
    # A mail path may also be a server's address, where the inbox then lives.
    if not str(maildir or "").startswith(("imap://", "imaps://")):
        maildir = Path(maildir) if maildir else workdir / "mail"
        maildir.mkdir(exist_ok=True)
    nntp = f"{host}:{ports['nntp']}" if ports.get("nntp") else host
    home, home_port = host, ports["gopher"]
    mail, mail_port = host, ports.get("smtp") or 25
    if tls_dir and ports.get("gophers"):
        home, home_port = f"gophers://{host}", ports["gophers"]
    if tls_dir and ports.get("smtps"):
        mail, mail_port = f"smtps://{host}:{ports['smtps']}", ports["smtps"]
    mail = mail_host or mail
    values = [
        home, home_port, "/",                       # initial host, port, path
        nntp,                                       # NNTP host
        host, ports["gopher"],                      # alias host, port
        host, ports["gopher"], "1/doc/usersman.curses",  # help host, port, path
        host, ports["account"],                     # account host, port
        mail, mail_port,                            # mail host, port
        f"{str(maildir).rstrip('/')}/",             # mail path
    ]
    text = "WinMorlo demo configuration, written by scripts/democampus.py\nBEGIN_HOSTS\n"
    text += "".join(f"{v}\n" for v in values)
    (workdir / "winmorlo.cnf").write_text(text)
    (workdir / "tmp.zor").write_text("use the hosts of winmorlo.cnf\n")
    if tls_dir:
        write_setting(workdir / "settings.CNF", "tls.cafile", str(Path(tls_dir).resolve() / "ca.pem"))
    return workdir


def write_setting(path, key, value):
    """Sets key in a settings file, keeping every other line as it was."""
    lines = path.read_text().splitlines() if path.exists() else []
    kept = [l for l in lines if l.split("=", 1)[0].strip() != key]
    path.write_text("\n".join(kept + [f"{key} = {value}"]) + "\n")


def serve(log):
    """Keeps a campus for a caller that holds this process's standard input:
    when the caller ends, however it ends, the input closes and the campus goes."""
    with Campus(log=log) as campus:
        print("PORTS " + " ".join(f"{k}={v}" for k, v in campus.ports.items()), flush=True)
        print("READY", flush=True)
        sys.stdin.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--serve", action="store_true", help="only serve the campus (see above)")
    parser.add_argument("--log", metavar="FILE", help="with --serve: log every line a client sends to FILE")
    parser.add_argument("workdir", nargs="?")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    # The campus has a session of its own, so a closed terminal or a kill
    # reaches only this script, which then stops the campus on its way out.
    def end(signum, _frame):
        sys.exit(128 + signum)
    signal.signal(signal.SIGHUP, end)
    signal.signal(signal.SIGTERM, end)
    if args.serve:
        serve(args.log)
        return
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not args.workdir or not command:
        parser.error("a working directory and a command to run are needed")
    # No command log here: it would keep the demo passwords in the clear.
    tls_dir = Path(args.workdir).resolve() / "campus-tls"
    with Campus(maildir=Path(args.workdir).resolve() / "mail", tls_dir=tls_dir) as campus:
        workdir = write_workdir(args.workdir, campus.ports, maildir=campus.maildir, tls_dir=tls_dir)
        served = ", ".join(f"{k} {v}" for k, v in campus.ports.items())
        print(f"Demo campus on 127.0.0.1 ({served}); working directory {workdir}", flush=True)
        child = subprocess.Popen(command, cwd=workdir)
        # Ctrl+C belongs to the program in front; the campus is stopped after it.
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        status = child.wait()
    sys.exit(status)


if __name__ == "__main__":
    main()
