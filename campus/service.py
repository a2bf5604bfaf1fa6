"""Plumbing shared by every campus server: the run context (host name, ports,
data folder, command log) and a threaded TCP server whose handlers speak in
CRLF-terminated lines.

All wire text is handled as Latin-1 so that any byte a client sends, or a data
file holds, passes through unchanged.
"""

import itertools
import re
import socketserver
import ssl
import sys
import threading

LOOPBACK = "127.0.0.1"
ENCODING = "latin-1"
MAX_LINE = 65536

_PLACEHOLDER = re.compile(r"\{([a-z_]+)\}")


class CommandLog:
    """Appends every line a client sends, tagged with server and connection,
    so that a test can read back exactly what the client wrote."""

    def __init__(self, path=None):
        self._file = open(path, "a", encoding=ENCODING, newline="\n") if path else None
        self._lock = threading.Lock()

    def write(self, service, conn_id, line):
        if self._file is None:
            return
        with self._lock:
            self._file.write(f"{service}#{conn_id} {line}\n")
            self._file.flush()

    def close(self):
        if self._file is not None:
            self._file.close()
            self._file = None


class Context:
    """What every server needs to know about this run of the campus."""

    def __init__(self, host_name, data_dir, ports, log_path=None):
        self.host_name = host_name
        self.data_dir = data_dir
        # Ports written into menus: the bound port of a running server, the
        # requested one for a server that this campus does not run.
        self.ports = dict(ports)
        self.log = CommandLog(log_path)
        # Where the mail server keeps the users' mailbox files.
        self.mail_dir = None
        self._conn_ids = itertools.count(1)
        self._conn_lock = threading.Lock()

    def next_conn_id(self):
        with self._conn_lock:
            return next(self._conn_ids)

    def placeholders(self):
        values = {"host": self.host_name}
        for name, port in self.ports.items():
            values[f"{name}_port"] = str(port)
        return values

    def expand(self, text):
        """Fills {host} and {NAME_port}; unknown placeholders stay as written."""
        values = self.placeholders()
        return _PLACEHOLDER.sub(lambda m: values.get(m.group(1), m.group(0)), text)


def dot_stuffed(data):
    """A text body as sent on the wire: CRLF line ends, a leading dot doubled,
    and the terminating "." line."""
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    out = bytearray()
    for line in lines:
        if line.endswith(b"\r"):
            line = line[:-1]
        if line.startswith(b"."):
            out += b"."
        out += line + b"\r\n"
    out += b".\r\n"
    return bytes(out)


class LineHandler(socketserver.StreamRequestHandler):
    """One client connection. Subclasses set `service` and write `handle`."""

    service = "line"
    # An idle client is dropped after this many seconds rather than holding a
    # thread for ever.
    timeout = 600

    def setup(self):
        # A server on a TLS port shakes hands before anything else is said.
        if isinstance(self.request, ssl.SSLSocket):
            self.request.settimeout(self.timeout)
            self.request.do_handshake()
        super().setup()
        self.ctx = self.server.ctx
        self.conn_id = self.ctx.next_conn_id()

    def can_start_tls(self):
        """Whether this connection may turn to TLS (STARTTLS): the campus has
        certificates and the connection is not in TLS already."""
        return getattr(self.server, "tls", None) is not None and not isinstance(self.request, ssl.SSLSocket)

    def start_tls(self):
        """Turns the connection to TLS after the go-ahead was sent; False when
        the client's handshake failed."""
        try:
            self.request = self.server.tls.wrap_socket(self.request, server_side=True)
        except (OSError, ssl.SSLError):
            return False
        self.connection = self.request
        self.rfile = self.request.makefile("rb", self.rbufsize)
        self.wfile = _SocketWriter(self.request)
        return True

    def readline(self):
        """The next line without its line end, or None at end of input."""
        try:
            raw = self.rfile.readline(MAX_LINE)
        except (OSError, ValueError):
            return None
        if not raw:
            return None
        line = raw.decode(ENCODING)
        if line.endswith("\n"):
            line = line[:-1]
        if line.endswith("\r"):
            line = line[:-1]
        self.ctx.log.write(self.service, self.conn_id, line)
        return line

    def read_exact(self, count):
        try:
            data = self.rfile.read(count)
        except (OSError, ValueError):
            return b""
        for line in data.decode(ENCODING).splitlines():
            self.ctx.log.write(self.service, self.conn_id, line)
        return data

    def send_bytes(self, data):
        self.wfile.write(data)

    def send_line(self, text):
        self.wfile.write(text.encode(ENCODING, "replace") + b"\r\n")

    def send_lines(self, lines):
        self.wfile.write(b"".join(l.encode(ENCODING, "replace") + b"\r\n" for l in lines))


class _SocketWriter:
    """Writes go out whole at once, as on the plain connection."""

    closed = False

    def __init__(self, sock):
        self._sock = sock

    def write(self, data):
        self._sock.sendall(data)
        return len(data)

    def flush(self):
        pass

    def close(self):
        self.closed = True


class CampusServer(socketserver.ThreadingMixIn, socketserver.TCPServer):
    """A loopback TCP server bound at construction; port 0 asks for a free one."""

    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, ctx, port, handler):
        self.ctx = ctx
        # The server-side TLS context when the campus has certificates: a
        # handler may then offer STARTTLS.
        self.tls = None
        super().__init__((LOOPBACK, port), handler)

    def serve_tls(self, context):
        """Every connection to this server speaks TLS from its first byte."""
        self.tls = context
        self.socket = context.wrap_socket(self.socket, server_side=True, do_handshake_on_connect=False)

    @property
    def port(self):
        return self.server_address[1]

    def shutdown_request(self, request):
        # A TLS connection ends with its closing alert, so the client can
        # tell the end from a connection cut short.
        if isinstance(request, ssl.SSLSocket):
            try:
                request.settimeout(5)
                request.unwrap()
            except (OSError, ValueError):
                pass
        super().shutdown_request(request)

    def handle_error(self, request, client_address):
        # A client that hangs up early is normal traffic, not a fault.
        exc = sys.exc_info()[1]
        if isinstance(exc, (ConnectionError, TimeoutError, ssl.SSLError)):
            return
        super().handle_error(request, client_address)
