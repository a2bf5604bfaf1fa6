"""Anonymous FTP in passive and active mode over the tree in data/ftp/.

Commands: USER (anonymous or ftp), PASS (any address), EPSV, PASV, PORT, NLST
with the options -L and -F (-F marks directories "/", symbolic links "@" and
executables "*"), TYPE A and TYPE I, RETR, CWD, PWD, SYST, NOOP and QUIT.
EPSV and PASV listen on the control connection's own address for one data
connection, which only the client's own address may make; a PORT data
connection goes out to the address it names, which must be the client's own:
this server connects nowhere else. Text in the ASCII type is sent with CR LF
line ends; the image type sends files byte for byte.
"""

import os
import posixpath
import socket
import stat
from pathlib import Path

from service import ENCODING, CampusServer, LineHandler

ANONYMOUS = ("anonymous", "ftp")
DATA_TIMEOUT = 30


class Refused(Exception):
    """A command that gets a reply other than the one it hoped for."""

    def __init__(self, reply):
        super().__init__(reply)
        self.reply = reply


class Tree:
    def __init__(self, ctx):
        self.root = Path(ctx.data_dir, "ftp").resolve()
        if not self.root.is_dir():
            raise FileNotFoundError(f"no FTP tree at {self.root}")

    def path_of(self, cwd, name):
        """The local path of name (absolute, or relative to cwd), and its FTP
        path; the tree's root is the top, whatever ".." says."""
        ftp = posixpath.normpath(posixpath.join(cwd, name or "."))
        ftp = "/" + ftp.lstrip("/")
        parts = [p for p in ftp.split("/") if p]
        if any(p.startswith(".") for p in parts):
            raise Refused(f"550 {name}: No such file or directory.")
        local = self.root.joinpath(*parts)
        # A link may point anywhere; only what lies inside the tree is served.
        resolved = local.resolve()
        if resolved != self.root and self.root not in resolved.parents:
            raise Refused(f"550 {name}: No such file or directory.")
        if not local.exists():
            raise Refused(f"550 {name}: No such file or directory.")
        return local, ftp

    def listing(self, cwd, args):
        flags, names = "", []
        for arg in args.split():
            if arg.startswith("-"):
                flags += arg[1:]
            else:
                names.append(arg)
        local, _ = self.path_of(cwd, names[0] if names else "")
        entries = sorted(local.iterdir()) if local.is_dir() else [local]
        lines = []
        for entry in entries:
            if entry.name.startswith("."):
                continue
            lines.append(entry.name + (mark(entry) if "F" in flags else ""))
        return "".join(l + "\r\n" for l in lines).encode(ENCODING)


def mark(entry):
    if entry.is_symlink():
        return "@"
    if entry.is_dir():
        return "/"
    if entry.stat().st_mode & (stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH):
        return "*"
    return ""


class FTPHandler(LineHandler):
    service = "ftp"

    def handle(self):
        self.tree = self.server.tree
        self.user = None
        self.logged_in = False
        self.cwd = "/"
        self.binary = False
        self.port_address = None
        self.passive = None
        self.send_line("220 Morlo College anonymous FTP archive ready.")
        while (line := self.readline()) is not None:
            verb, _, args = line.partition(" ")
            verb = verb.upper()
            if verb == "QUIT":
                self.send_line("221 Goodbye.")
                return
            try:
                self.send_line(self.command(verb, args.strip()))
            except Refused as refusal:
                self.send_line(refusal.reply)
        self.close_passive()

    def close_passive(self):
        if self.passive is not None:
            self.passive.close()
            self.passive = None

    def command(self, verb, args):
        if verb == "USER":
            self.user = args.lower()
            self.logged_in = False
            if self.user not in ANONYMOUS:
                return "530 This archive is for anonymous use only."
            return "331 Guest login ok, send your e-mail address as password."
        if verb == "PASS":
            if self.user not in ANONYMOUS:
                return "503 Login with USER first."
            self.logged_in = True
            return "230 Guest login ok, access restrictions apply."
        if verb in ("SYST", "NOOP"):
            return "215 UNIX Type: L8" if verb == "SYST" else "200 NOOP ok."
        # Asked before the log-in too (whether TLS is offered); the archive has no extensions.
        if verb == "FEAT":
            return "502 FEAT not implemented."
        if not self.logged_in:
            return "530 Please login with USER and PASS."
        if verb == "PWD":
            return f'257 "{self.cwd}" is the current directory.'
        if verb == "CWD":
            local, ftp = self.tree.path_of(self.cwd, args)
            if not local.is_dir():
                return f"550 {args}: Not a directory."
            self.cwd = ftp
            return "250 CWD command successful."
        if verb == "TYPE":
            kind = args.upper()
            if kind not in ("A", "I", "A N", "L 8"):
                return f"504 Type {args} not implemented."
            self.binary = kind in ("I", "L 8")
            return f"200 Type set to {kind[0]}."
        if verb == "PORT":
            self.close_passive()
            return self.port(args)
        if verb in ("EPSV", "PASV"):
            return self.listen(verb)
        if verb in ("NLST", "RETR"):
            return self.transfer(verb, args)
        return f"502 {verb} not implemented."

    def port(self, args):
        try:
            numbers = [int(n) for n in args.split(",")]
        except ValueError:
            numbers = []
        if len(numbers) != 6 or any(not 0 <= n <= 255 for n in numbers):
            return "501 Illegal PORT command."
        host = ".".join(str(n) for n in numbers[:4])
        if host != self.client_address[0]:
            return "500 PORT may name only your own address."
        self.port_address = (host, numbers[4] * 256 + numbers[5])
        return "200 PORT command successful."

    def listen(self, verb):
        self.close_passive()
        self.port_address = None
        address = self.connection.getsockname()[0]
        self.passive = socket.create_server((address, 0), backlog=1)
        self.passive.settimeout(DATA_TIMEOUT)
        port = self.passive.getsockname()[1]
        if verb == "EPSV":
            return f"229 Entering Extended Passive Mode (|||{port}|)"
        numbers = address.replace(".", ",")
        return f"227 Entering Passive Mode ({numbers},{port >> 8},{port & 0xff})"

    def connect_data(self):
        """The data connection for a transfer: the client's to the passive
        listener, or this server's to the PORT address; None when neither."""
        if self.passive is not None:
            listener, self.passive = self.passive, None
            with listener:
                try:
                    out, peer = listener.accept()
                except OSError:
                    return None
            if peer[0] != self.client_address[0]:
                out.close()
                return None
            return out
        address, self.port_address = self.port_address, None
        try:
            return socket.create_connection(address, timeout=DATA_TIMEOUT)
        except OSError:
            return None

    def transfer(self, verb, args):
        if verb == "NLST":
            data, what = self.tree.listing(self.cwd, args), "file list"
        else:
            local, _ = self.tree.path_of(self.cwd, args)
            if not local.is_file() or not os.access(local, os.R_OK):
                return f"550 {args}: Not a plain file."
            data, what = local.read_bytes(), f"{args} ({local.stat().st_size} bytes)"
        if self.port_address is None and self.passive is None:
            return "425 Use PORT or PASV first."
        if verb == "NLST" or not self.binary:
            data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        out = self.connect_data()
        if out is None:
            return "425 Can't open data connection."
        mode = "BINARY" if self.binary else "ASCII"
        self.send_line(f"150 Opening {mode} mode data connection for {what}.")
        try:
            with out:
                out.sendall(data)
        except OSError:
            return "426 Connection closed; transfer aborted."
        return "226 Transfer complete."


def make_server(ctx, port):
    server = CampusServer(ctx, port, FTPHandler)
    try:
        server.tree = Tree(ctx)
    except Exception:
        server.server_close()
        raise
    return server
