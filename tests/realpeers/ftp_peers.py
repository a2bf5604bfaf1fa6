#!/usr/bin/env python3
"""WinMorlo's terminal front end against Debian's vsftpd on loopback, as a
user browses an FTP site with the ftp command: anonymously with passive and
active data connections both allowed, passive only and active only, and as a
local user with a password. Installs and starts vsftpd as root; exits 77
(skipped) otherwise. Every server is stopped, and the local user removed,
however the checks went."""

import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
import democampus  # noqa: E402

SKIP = 77
VSFTPD = "/usr/sbin/vsftpd"


def skip(why):
    print(f"SKIP: {why}")
    sys.exit(SKIP)


def installed(package):
    run = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], capture_output=True, text=True)
    return "install ok installed" in run.stdout


def install(package):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "env": env}
    if subprocess.run(["apt-get", "install", "-y", "-q", package], **quiet).returncode == 0:
        return True
    subprocess.run(["apt-get", "update", "-q"], **quiet)
    return subprocess.run(["apt-get", "install", "-y", "-q", package], **quiet).returncode == 0


def freeport():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def waitport(port):
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            time.sleep(0.1)
    return False


def maketree(root):
    """A small site: text, a 5 MB binary, a link, an executable, a file the
    server may not hand out, and directories two levels deep."""
    (root / "sub" / "deeper").mkdir(parents=True)
    (root / "README").write_bytes(b"Welcome to the test archive.\n.\n..two dots\nLast line\n")
    (root / "sub" / "inner.txt").write_bytes(b"In a sub-directory\n")
    (root / "sub" / "deeper" / "note.txt").write_bytes(b"Two levels down\n")
    # Binary bytes under a name that suggests nothing, CR LF pairs among them.
    (root / "sub" / "deeper" / "data.bin").write_bytes(b"\r\n\x00\r\r\n" + os.urandom(4096) + b"\r\n")
    (root / "big.zip").write_bytes(os.urandom(5 * 1024 * 1024))
    (root / "run.sh").write_bytes(b"#!/bin/sh\necho hello\n")
    (root / "run.sh").chmod(0o755)
    (root / "link.txt").symlink_to("README")
    (root / "secret.txt").write_bytes(b"not for anonymous eyes\n")
    for path in [root, *root.rglob("*")]:
        if path.is_symlink():
            continue
        os.chown(path, 0, 0)
        path.chmod(0o755 if path.is_dir() or path.name == "run.sh" else 0o644)
    (root / "secret.txt").chmod(0o600)


class Vsftpd:
    """vsftpd on a free loopback port serving root anonymously, with a
    greeting of several lines; protocol: also log every command and reply
    to work/protocol.log. A context manager that always stops it."""

    def __init__(self, work, root, protocol=True, extra=(), tls=None):
        self.work = Path(work)
        self.port = freeport()
        # Passive data ports from a range that starts at a port free now.
        low = freeport()
        low = min(low, 65535 - 64)
        self.site = f"127.0.0.1:{self.port}"
        self.log = self.work / "protocol.log"
        banner = self.work / "banner.txt"
        banner.write_text("Test archive on loopback.\nThis greeting runs over several lines.\n")
        lines = [
            "listen=YES", "listen_ipv6=NO", "listen_address=127.0.0.1", f"listen_port={self.port}",
            "background=NO", "anonymous_enable=YES", "local_enable=NO", "write_enable=NO",
            f"anon_root={root}", "no_anon_password=NO", "anon_world_readable_only=YES",
            "port_enable=YES", "connect_from_port_20=NO", "secure_chroot_dir=/var/run/vsftpd/empty",
            "seccomp_sandbox=NO", "dirmessage_enable=NO", f"banner_file={banner}",
            "pasv_enable=YES", "pasv_address=127.0.0.1", f"pasv_min_port={low}", f"pasv_max_port={low + 64}",
        ]
        # Later lines win in vsftpd's configuration.
        lines += list(extra)
        if protocol:
            lines += ["xferlog_enable=YES", "xferlog_std_format=NO", "log_ftp_protocol=YES",
                      f"vsftpd_log_file={self.log}"]
        else:
            lines += ["xferlog_enable=NO"]
        # tls: (certificate, key). Anonymous log-ins and data only over TLS,
        # and a data connection must take up the control connection's session.
        if tls:
            lines += ["ssl_enable=YES", "allow_anon_ssl=YES", "force_anon_logins_ssl=YES",
                      "force_anon_data_ssl=YES", "require_ssl_reuse=YES",
                      f"rsa_cert_file={tls[0]}", f"rsa_private_key_file={tls[1]}"]
        self.conf = self.work / ("vsftpd-tls.conf" if tls else "vsftpd.conf")
        self.conf.write_text("\n".join(lines) + "\n")
        self.process = None

    def __enter__(self):
        Path("/var/run/vsftpd/empty").mkdir(parents=True, exist_ok=True)
        out = open(self.work / "vsftpd.out", "wb")
        # vsftpd writes fatal errors to descriptor 0, so all three go to the log.
        self.process = subprocess.Popen([VSFTPD, str(self.conf)], stdin=out, stdout=out, stderr=out,
                                        start_new_session=True)
        out.close()
        if not waitport(self.port):
            self.stop()
            raise RuntimeError("vsftpd did not start:\n" + (self.work / "vsftpd.out").read_text(errors="replace"))
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        if self.process and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()

    def connections(self):
        """Connections the server has logged so far."""
        return self.log.read_text(errors="replace").count("CONNECT: Client") if self.log.exists() else 0

    def commands(self):
        """The commands clients sent, in order, as the server logged them."""
        if not self.log.exists():
            return []
        return re.findall(r'FTP command: Client "[^"]*", "([^"]*)"', self.log.read_text(errors="replace"))


class LocalUser:
    """A local account with a password and a home holding one file, for the
    log-in as a user; removed again however the checks went."""

    def __init__(self, work):
        self.name = f"wmftp{os.getpid() % 100000}"
        self.password = "Peer-" + os.urandom(6).hex()
        self.home = Path(work) / "home"
        self.created = False

    def __enter__(self):
        subprocess.run(["userdel", "-r", self.name], capture_output=True)
        subprocess.run(["useradd", "-M", "-d", str(self.home), "-s", "/bin/bash", self.name], check=True,
                       capture_output=True)
        self.created = True
        subprocess.run(["chpasswd"], input=f"{self.name}:{self.password}\n", text=True, check=True,
                       capture_output=True)
        self.home.mkdir()
        (self.home / "mine.txt").write_bytes(b"Only for the owner.\n")
        shutil.chown(self.home, self.name, self.name)
        shutil.chown(self.home / "mine.txt", self.name, self.name)
        self.home.chmod(0o755)
        return self

    def __exit__(self, *exc):
        if self.created:
            subprocess.run(["userdel", self.name], capture_output=True)


def needvsftpd():
    """Skips unless vsftpd is here (installed now if need be, as root)."""
    if os.geteuid() != 0:
        skip("vsftpd is installed and started as root; run as root")
    if not installed("vsftpd") and not install("vsftpd"):
        skip("could not install vsftpd")
    if not os.access(VSFTPD, os.X_OK):
        skip(f"vsftpd is not at {VSFTPD}")


class Session:
    """One run of `winmorlo --tty` in a fresh working directory; its Main Menu
    points at a closed port, so the session starts with that one error."""

    count = 0

    def __init__(self, binary, work, lines, prepare=None, cafile=None):
        Session.count += 1
        self.dir = work / f"run{Session.count}"
        closed = freeport()
        democampus.write_workdir(self.dir, {"gopher": closed, "account": closed})
        if prepare:
            prepare(self.dir)
        if cafile:
            democampus.write_setting(self.dir / "settings.CNF", "tls.cafile", str(cafile))
        script = "\n".join(["public"] + lines) + "\n"
        run = subprocess.run([binary, "--tty"], cwd=self.dir, input=script.encode(), capture_output=True,
                             timeout=120)
        self.status = run.returncode
        self.output = run.stdout.decode("latin-1")
        errors = [l for l in self.output.splitlines() if l.startswith("Error!")]
        self.errors = errors[1:]

    def file(self, name):
        path = self.dir / name
        return path.read_bytes() if path.exists() else None

    def rows(self, caption):
        """The rows of the last menu shown under caption: name -> number."""
        at = self.output.rfind("\n" + caption + "\n")
        rows = {}
        for line in self.output[at + len(caption) + 2:].splitlines():
            m = re.match(r"^(?:-->| {3}) +(\d+)\. (.*)$", line)
            if not m:
                break
            rows[m.group(2)] = m.group(1)
        return rows


def main():
    binary = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else skip("usage: ftp_peers.py WINMORLO")
    needvsftpd()
    work = Path(tempfile.mkdtemp(prefix="wmftppeer"))
    work.chmod(0o755)
    try:
        root = work / "root"
        root.mkdir()
        maketree(root)
        results = []
        with Vsftpd(work, root) as server:
            results.append(run_checks(binary, work, root, server))
            results.append(run_sizes_resume_tree(binary, work, root, server))
        for name, extra, verb in (("passive only", ["port_enable=NO"], "EPSV"),
                                  ("active only", ["pasv_enable=NO"], "PORT")):
            with Vsftpd(work, root, extra=extra) as server:
                results.append(run_one_mode(binary, work, root, server, name, verb))
        with LocalUser(work) as user:
            with Vsftpd(work, root, extra=["local_enable=YES", "pam_service_name=vsftpd"]) as server:
                results.append(run_user_login(binary, work, server, user))
        tlswork = work / "tls"
        tlswork.mkdir()
        ca, cert, key = makecerts(tlswork)
        for name, extra in (("passive", []), ("active", ["pasv_enable=NO"])):
            with Vsftpd(tlswork, root, extra=extra, tls=(cert, key)) as server:
                results.append(run_tls_checks(binary, tlswork, root, server, ca, name))
        return 0 if all(r == 0 for r in results) else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run_checks(binary, work, root, server):
    site = server.site
    caption = "FTP to " + site
    results = []

    def check(name, ok, detail=""):
        results.append(ok)
        print(("ok - " if ok else "not ok - ") + name)
        if not ok and detail:
            print(detail)

    first = Session(binary, work, [f"ftp {site}"])
    rows = first.rows(caption)
    expected = {"README": None, "big.zip <MSDOS Binary>": None, "link.txt": None, "run.sh": None,
                "secret.txt": None, "sub...": None}
    check("root listing: directories, links and plain names after a multi-line greeting",
          set(rows) == set(expected) and not first.errors, first.output)

    sub = Session(binary, work, [f"ftp {site}", rows.get("sub...", "0")])
    subrows = sub.rows("sub")
    check("a directory, its path repeated by the server", set(subrows) == {"deeper...", "inner.txt"},
          sub.output)
    deeper = Session(binary, work, [f"ftp {site}", rows.get("sub...", "0"), subrows.get("deeper...", "0"),
                                    "2", "save", "note.txt"])
    check("a second-level directory and its file",
          deeper.rows("deeper") == {"data.bin": "1", "note.txt": "2"} and
          deeper.file("note.txt") == (root / "sub" / "deeper" / "note.txt").read_bytes(), deeper.output)

    before = server.connections()
    two = Session(binary, work, [f"ftp {site}", rows.get("README", "0"), "save", "readme.txt", "up",
                                 rows.get("big.zip <MSDOS Binary>", "0"), "save", "big.zip",
                                 rows.get("link.txt", "0"), "save", "link.txt"])
    connects = server.connections() - before
    check("a text file, shown and saved byte-exact",
          "..two dots\n" in two.output and two.file("readme.txt") == (root / "README").read_bytes(), two.output)
    check("a 5 MB binary, byte-exact", two.file("big.zip") == (root / "big.zip").read_bytes())
    check("a link's file", two.file("link.txt") == (root / "README").read_bytes())
    check("three files and a listing over one log-in", connects == 1, f"{connects} connections")

    refused = Session(binary, work, [f"ftp {site}", rows.get("secret.txt", "0")])
    check("a file the server refuses", refused.errors == ["Error! Cannot retrieve the item"], refused.output)

    statuses = {s.status for s in (first, sub, deeper, two, refused)}
    check("every session ends normally", statuses == {0}, str(statuses))
    commands = server.commands()
    check("passive first: EPSV, and never PORT", "EPSV" in commands and
          not any(c.startswith("PORT") for c in commands), str(commands[:20]))
    return report(results)


class Checks(list):
    def __call__(self, name, ok, detail=""):
        self.append(ok)
        print(("ok - " if ok else "not ok - ") + name)
        if not ok and detail:
            print(detail)


def report(results):
    print(f"{results.count(True)} passed, {results.count(False)} failed")
    return 0 if all(results) else 1


def makecerts(folder):
    """A CA and a certificate for 127.0.0.1 it signed, made with openssl."""
    ca, cakey = folder / "ca.pem", folder / "ca.key"
    cert, key, request, ext = folder / "server.pem", folder / "server.key", folder / "server.csr", folder / "ext"
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"]
    quiet = {"check": True, "capture_output": True}
    subprocess.run(["openssl", "req", "-x509", *ec, "-keyout", cakey, "-out", ca, "-days", "30",
                    "-subj", "/CN=vsftpd peer CA", "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign"], **quiet)
    subprocess.run(["openssl", "req", "-new", *ec, "-keyout", key, "-out", request, "-subj", "/CN=127.0.0.1"],
                   **quiet)
    ext.write_text("subjectAltName=IP:127.0.0.1\n")
    subprocess.run(["openssl", "x509", "-req", "-in", request, "-CA", ca, "-CAkey", cakey, "-CAcreateserial",
                    "-days", "30", "-extfile", ext, "-out", cert], **quiet)
    return ca, cert, key


def run_tls_checks(binary, work, root, server, ca, mode):
    site = f"ftpes://{server.site}"
    results = []

    def check(name, ok, detail=""):
        results.append(ok)
        print(("ok - " if ok else "not ok - ") + name)
        if not ok and detail:
            print(detail)

    listing = Session(binary, work, [f"ftp {site}"], cafile=ca)
    rows = listing.rows("FTP to " + site)
    check(f"FTPS ({mode}): the root listing over TLS, verified, from a server that takes nothing in the clear",
          "README" in rows and not listing.errors and "certificate" not in listing.output, listing.output)
    log = (listing.dir / "debug.out").read_text(errors="replace")
    check(f"FTPS ({mode}): the data connection took up the control connection's session",
          "TLS session taken up again" in log, log[-2000:])
    fetched = Session(binary, work, [f"ftp {site}", rows.get("big.zip <MSDOS Binary>", "0"), "save", "big.zip"],
                      cafile=ca)
    check(f"FTPS ({mode}): a 5 MB binary over TLS, byte-exact",
          fetched.file("big.zip") == (root / "big.zip").read_bytes(), fetched.output)
    offered = Session(binary, work, [f"ftp {server.site}"], cafile=ca)
    check(f"FTPS ({mode}): named without ftpes://, the site turns to TLS because FEAT offers AUTH TLS",
          "README" in offered.rows("FTP to " + server.site) and not offered.errors, offered.output)
    print(f"{results.count(True)} passed, {results.count(False)} failed")
    return 0 if all(results) else 1

def pointer(rows, name):
    """The terminal lines that move the pointer from row 1 to the row of name."""
    return ["."] * (int(rows.get(name, "1")) - 1)


def run_one_mode(binary, work, root, server, name, verb):
    """A listing and the 5 MB binary where the server allows one kind of data
    connection only."""
    check = Checks()
    caption = "FTP to " + server.site
    first = Session(binary, work, [f"ftp {server.site}"])
    rows = first.rows(caption)
    s = Session(binary, work, [f"ftp {server.site}", rows.get("big.zip <MSDOS Binary>", "0"), "save", "big.zip"])
    check(f"{name}: the root listing", "README" in rows and "sub..." in rows and not first.errors, first.output)
    check(f"{name}: a 5 MB binary, byte-exact", s.file("big.zip") == (root / "big.zip").read_bytes(), s.output)
    commands = server.commands()
    check(f"{name}: data connections made with {verb}", any(c.startswith(verb) for c in commands),
          str(commands[:20]))
    return report(check)


def run_sizes_resume_tree(binary, work, root, server):
    check = Checks()
    site = server.site
    caption = "FTP to " + site
    rows = Session(binary, work, [f"ftp {site}"]).rows(caption)
    big = (root / "big.zip").read_bytes()

    info = Session(binary, work, [f"ftp {site}", *pointer(rows, "big.zip <MSDOS Binary>"), "info"])
    stamp = time.strftime("%Y-%m-%d %H:%M:%S UTC", time.gmtime((root / "big.zip").stat().st_mtime))
    check("info gives the size (SIZE) and the time (MDTM)",
          f"Size: {len(big)} bytes" in info.output and f"Modified: {stamp}" in info.output, info.output)

    half = 2 * 1024 * 1024 + 12345
    resumed = Session(binary, work, [f"ftp {site}", *pointer(rows, "big.zip <MSDOS Binary>"), "save", "big.zip",
                                     "y"],
                      prepare=lambda d: (d / "big.zip").write_bytes(big[:half]))
    check("a save into the first part of the file resumes it byte-exact",
          resumed.file("big.zip") == big and "Resume the transfer?" in resumed.output and not resumed.errors,
          resumed.output)
    check("the resumed transfer asked for REST from the local length",
          f"REST {half}" in server.commands(), str(server.commands()[-12:]))

    tree = Session(binary, work, [f"ftp {site}", *pointer(rows, "sub..."), "save", ""])
    fetched = tree.dir / "sub"
    check("a tree of three levels fetched whole",
          (fetched / "inner.txt").read_bytes() == (root / "sub" / "inner.txt").read_bytes() and
          (fetched / "deeper" / "note.txt").read_bytes() == (root / "sub" / "deeper" / "note.txt").read_bytes()
          and (fetched / "deeper" / "data.bin").read_bytes() == (root / "sub" / "deeper" / "data.bin").read_bytes()
          and "Fetched 3 files" in tree.output, tree.output)
    check("every session ends normally", {info.status, resumed.status, tree.status} == {0})
    return report(check)


def run_user_login(binary, work, server, user):
    check = Checks()
    site = f"{user.name}@{server.site}"
    s = Session(binary, work, [f"ftp {site}", user.password, "1", "save", "mine.txt"])
    rows = s.rows("FTP to " + site)
    check("a local user logs in with a password and the site opens at the user's home",
          rows == {"mine.txt": "1"} and not s.errors, s.output)
    check("the user's file, saved", s.file("mine.txt") == (user.home / "mine.txt").read_bytes(), s.output)
    check("the password shows nowhere: not on the screen, not in the debug log",
          user.password not in s.output and user.password.encode() not in (s.file("debug.out") or b""))
    wrong = Session(binary, work, [f"ftp {site}", "not-the-password"])
    check("a wrong password is refused with a word",
          wrong.errors == [f"Error! Could not connect: password not accepted for {user.name}"], wrong.output)
    return report(check)


if __name__ == "__main__":
    sys.exit(main())
