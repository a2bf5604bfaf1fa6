#!/usr/bin/env python3
"""The demo campus: every server the Morlo client talks to, on 127.0.0.1, in
one process.

Once every server is listening it prints one line
    PORTS gopher=8337 account=4001 phone=8105
naming the ports it bound (in the order of SERVICES), then a line READY.
SIGTERM or SIGINT stops all servers and ends the process with status 0.
"""

import argparse
import copy
import importlib
import signal
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))

import tlsfiles  # noqa: E402
from service import LOOPBACK, Context  # noqa: E402


class Service:
    def __init__(self, name, port, module, what, twin=None):
        self.name = name
        self.port = port
        self.module = module
        self.what = what
        # The plain service this one serves again over TLS from the first
        # byte, only when the campus has a TLS folder.
        self.twin = twin
        self.tls = twin is not None


# A service without a module is not served yet; its port still fills the
# menus, so that their items point where that server will listen.
SERVICES = (
    Service("gopher", 8337, "gopherd", "home Gopher and Gopher+ server"),
    Service("bellvar", 8338, "bellvard", "Bellvar message server"),
    Service("account", 4001, "accountd", "account server"),
    Service("phone", 8105, "phoned", "phone book"),
    Service("ftp", 8021, "ftpd", "anonymous FTP server"),
    Service("nntp", 8119, "nntpd", "NNTP news server"),
    Service("smtp", 8025, "smtpd", "SMTP mail server"),
    Service("imap", 8143, "imapd", "IMAP mail-folder server"),
    # Last, so that the home menus they serve can name every other port.
    Service("gophers", 8370, "gopherd", "home Gopher server over TLS", twin="gopher"),
    Service("nntps", 8563, "nntpd", "NNTP news server over TLS", twin="nntp"),
    Service("smtps", 8465, "smtpd", "SMTP mail server over TLS", twin="smtp"),
)


def port_number(text):
    port = int(text)
    if not 0 <= port <= 65535:
        raise argparse.ArgumentTypeError(f"{text} is not a port number")
    return port


def parse_args(argv):
    parser = argparse.ArgumentParser(
        description="Serve the Morlo demo campus on 127.0.0.1.")
    for service in SERVICES:
        parser.add_argument(f"--{service.name}-port", type=port_number, default=service.port,
                            metavar="N",
                            help=f"port of the {service.what} "
                                 f"(default {service.port}; 0 = any free port)")
    parser.add_argument("--host-name", default=LOOPBACK, metavar="NAME",
                        help="host written into menu lines (default %(default)s)")
    parser.add_argument("--data", type=Path, default=Path(__file__).resolve().parent / "data",
                        metavar="DIR", help="data folder (default: data/ beside this script)")
    parser.add_argument("--news-posts", type=Path, metavar="DIR",
                        help="folder that keeps the articles posted to the news server "
                             "(default: a temporary folder removed when the campus stops)")
    parser.add_argument("--log", metavar="FILE",
                        help="append every line a client sends to FILE")
    parser.add_argument("--tls-dir", type=Path, metavar="DIR",
                        help="folder of the campus's own CA and certificate, made there with the "
                             "openssl command at first start; with it the campus also serves over "
                             "TLS and offers STARTTLS (without it, no TLS at all)")
    parser.add_argument("--mail-dir", type=Path, metavar="DIR",
                        help="folder of the users' mailbox files, where mail is delivered "
                             "(default: a temporary folder, removed when the campus stops)")
    return parser.parse_args(argv)


def main(argv=None):
    args = parse_args(argv)
    if not args.data.is_dir():
        print(f"campus: no data folder {args.data}", file=sys.stderr)
        return 2
    requested = {s.name: getattr(args, f"{s.name}_port") for s in SERVICES}
    ctx = Context(args.host_name, args.data, requested, args.log)
    scratch = None
    if args.mail_dir is None:
        scratch = tempfile.TemporaryDirectory(prefix="campus-mail-")
        args.mail_dir = Path(scratch.name)
    ctx.mail_dir = args.mail_dir
    posts = None if args.news_posts else tempfile.TemporaryDirectory(prefix="campus-news-")
    ctx.news_posts = args.news_posts or Path(posts.name)

    servers = []
    tls = None
    if args.tls_dir is not None:
        try:
            tls = tlsfiles.server_context(args.tls_dir)
        except (OSError, subprocess.CalledProcessError) as fault:
            print(f"campus: cannot make the TLS certificates in {args.tls_dir}: {fault}", file=sys.stderr)
            return 1

    def close_all():
        for _, server in servers:
            server.server_close()
        ctx.log.close()
        if scratch is not None:
            scratch.cleanup()
        if posts:
            posts.cleanup()

    for service in SERVICES:
        if service.module is None or (service.tls and tls is None):
            continue
        # A TLS twin names its own port where its plain twin's stands, so
        # that menu items leading back to it lead back over TLS.
        serving = ctx
        if service.tls:
            serving = copy.copy(ctx)
            serving.ports = dict(ctx.ports)
        try:
            server = importlib.import_module(service.module).make_server(serving, requested[service.name])
        except FileNotFoundError as fault:
            print(f"campus: missing data for the {service.what}: {fault}", file=sys.stderr)
            close_all()
            return 1
        except OSError as fault:
            print(f"campus: cannot serve the {service.what} on {LOOPBACK}:"
                  f"{requested[service.name]}: {fault}", file=sys.stderr)
            close_all()
            return 1
        except ValueError as fault:
            print(f"campus: bad data for the {service.what}: {fault}", file=sys.stderr)
            close_all()
            return 1
        if service.tls:
            server.serve_tls(tls)
            serving.ports[service.twin] = server.port
        else:
            server.tls = tls
        servers.append((service.name, server))
        ctx.ports[service.name] = server.port

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())

    threads = [threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2},
                                name=f"campus-{name}", daemon=True)
               for name, server in servers]
    for thread in threads:
        thread.start()

    print("PORTS " + " ".join(f"{name}={server.port}" for name, server in servers))
    print("READY", flush=True)

    while not stop.wait(1.0):
        pass
    for _, server in servers:
        server.shutdown()
    for thread in threads:
        thread.join()
    close_all()
    return 0


if __name__ == "__main__":
    sys.exit(main())
