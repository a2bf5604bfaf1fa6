#!/usr/bin/env python3
"""A fast loopback Gopher server for the benchmark: files go out with
sendfile, menus in one write. Serves every file of a folder by its name
("/name") and, for "/menu", a menu of N lines. Prints its port when ready."""

import os
import socket
import socketserver
import sys
import threading


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        data = b""
        while not data.endswith(b"\n"):
            chunk = self.request.recv(4096)
            if not chunk:
                return
            data += chunk
        selector = data.split(b"\t")[0].strip().decode("latin-1")
        if selector == "/menu":
            self.request.sendall(self.server.menu)
            return
        path = os.path.join(self.server.folder, selector.lstrip("/"))
        if not os.path.isfile(path):
            self.request.sendall(b"3Not found\t\terror.host\t1\r\n.\r\n")
            return
        with open(path, "rb") as f:
            self.request.sendfile(f)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    folder, lines = sys.argv[1], int(sys.argv[2])
    server = Server(("127.0.0.1", 0), Handler)
    server.folder = folder
    port = server.server_address[1]
    rows = []
    for i in range(lines):
        kind = "0" if i % 3 else "1"
        rows.append(f"{kind}Item number {i} of the long campus menu\t/item/{i}\t127.0.0.1\t{port}\r\n")
    server.menu = ("".join(rows) + ".\r\n").encode()
    print(port, flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
