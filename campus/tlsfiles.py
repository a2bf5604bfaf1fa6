"""The campus's own certificate authority and server certificate.

Made with the openssl command the first time the campus starts with a TLS
folder, and kept there for the starts after: ca.pem is what a client trusts,
server.pem and server.key are what the campus shows (for 127.0.0.1 and
localhost).
"""

import ssl
import subprocess
from pathlib import Path

EXTENSIONS = ("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
              "basicConstraints=critical,CA:FALSE\n"
              "extendedKeyUsage=serverAuth\n")


def _openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make(folder):
    """Makes the CA and the server certificate in folder unless they are there."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    ca_key, ca, key, request, cert, ext = (folder / name for name in (
        "ca.key", "ca.pem", "server.key", "server.csr", "server.pem", "server.ext"))
    if ca.exists() and key.exists() and cert.exists():
        return folder
    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"]
    _openssl("req", "-x509", *curve, "-keyout", str(ca_key), "-out", str(ca), "-days", "3650",
             "-subj", "/CN=Morlo demo campus CA",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    _openssl("req", "-new", *curve, "-keyout", str(key), "-out", str(request), "-subj", "/CN=127.0.0.1")
    ext.write_text(EXTENSIONS)
    _openssl("x509", "-req", "-in", str(request), "-CA", str(ca), "-CAkey", str(ca_key),
             "-CAcreateserial", "-out", str(cert), "-days", "825", "-extfile", str(ext))
    for private in (ca_key, key):
        private.chmod(0o600)
    return folder


def server_context(folder):
    """A server-side context showing the campus certificate; TLS 1.2 at least."""
    folder = make(folder)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(str(folder / "server.pem"), str(folder / "server.key"))
    return context
