#!/usr/bin/env python3
"""Loopback runtime service for the bounded-reads benchmark.

It stands in for the Java runtime index under a prefix naming the case, so one server serves
every case: QUARNEL_PISTON_META_URL=http://127.0.0.1:PORT/CASE. Each case's runtime is Java 8
("jre-legacy": bin/java, lib/jvm.cfg and lib/rt.jar); only lib/rt.jar differs:

  valid      1 KiB, declared with its size and SHA-1, sent as declared
  overlong   declared as that 1 KiB, sent as RUNTIME_BYTES (default 500 MiB) with that length
  endless    declared as that 1 KiB, sent with no length until ENDLESS_BYTES (default 600 MiB),
             where the connection is closed
  unsized    UNSIZED_BYTES (default 1 GiB) of zeros, declared with its SHA-1 and size 0

Bodies are made as they are sent, so their size costs this process nothing. GET /stats/CASE
answers {"attempts": n, "sent": bytes}: the case's requests of lib/rt.jar so far, and the body
bytes of all its answers that crossed the socket (at most a socket buffer more than the client
read).

  bounded_reads_fake.py PORT     (prints "ready" once listening)
"""
import hashlib, json, os, socket, sys, threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

RUNTIME_BYTES = int(os.environ.get("RUNTIME_BYTES", str(500 << 20)))
ENDLESS_BYTES = int(os.environ.get("ENDLESS_BYTES", str(600 << 20)))
UNSIZED_BYTES = int(os.environ.get("UNSIZED_BYTES", str(1 << 30)))
INDEX_PATH = "/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json"
CASES = ("valid", "overlong", "endless", "unsized")
PIECE = b"\0" * (1 << 20)
SMALL = bytes(range(256)) * 4
JAVA = b"#!/bin/sh\necho 'openjdk version \"1.8.0\"' >&2\n"
JVM_CFG = b"-server KNOWN\n"
# A small send buffer keeps what crosses the socket close to what the client takes.
SEND_BUFFER = 256 << 10


def sha1_of_zeros(size):
    digest = hashlib.sha1()
    while size > 0:
        digest.update(PIECE[: min(size, len(PIECE))])
        size -= len(PIECE)
    return digest.hexdigest()


def raw(url, body_sha1, size, executable=False):
    return {"type": "file", "executable": executable,
            "downloads": {"raw": {"url": url, "sha1": body_sha1, "size": size}}}


def manifest(base, case, unsized_sha1):
    if case == "unsized":
        rt = raw(f"{base}/files/rt.jar", unsized_sha1, 0)
    else:
        rt = raw(f"{base}/files/rt.jar", hashlib.sha1(SMALL).hexdigest(), len(SMALL))
    return {"files": {
        "bin": {"type": "directory"},
        "bin/java": raw(f"{base}/files/java", hashlib.sha1(JAVA).hexdigest(), len(JAVA), True),
        "lib": {"type": "directory"},
        "lib/jvm.cfg": raw(f"{base}/files/jvm.cfg", hashlib.sha1(JVM_CFG).hexdigest(),
                           len(JVM_CFG)),
        "lib/rt.jar": rt,
    }}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def setup(self):
        super().setup()
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, SEND_BUFFER)

    def count(self, case, sent, attempt=False):
        with self.server.lock:
            stats = self.server.stats.setdefault(case, {"attempts": 0, "sent": 0})
            stats["attempts"] += 1 if attempt else 0
            stats["sent"] += sent

    def head(self, case, length=None, content_type="application/octet-stream"):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        if length is None:
            self.send_header("Connection", "close")
        else:
            self.send_header("Content-Length", str(length))
        self.end_headers()

    def answer(self, case, body, content_type="application/json"):
        self.head(case, len(body), content_type)
        self.wfile.write(body)
        self.count(case, len(body))

    # `first`, then zeros up to `total` bytes, counted piece by piece.
    def stream(self, case, total, first=b""):
        sent = 0
        try:
            while sent < total:
                piece = (first or PIECE)[: min(len(first or PIECE), total - sent)]
                first = b""
                self.wfile.write(piece)
                sent += len(piece)
                self.count(case, len(piece))
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True

    def do_GET(self):
        parts = self.path.split("/", 2)
        if len(parts) == 3 and parts[1] == "stats":
            with self.server.lock:
                stats = self.server.stats.get(parts[2], {"attempts": 0, "sent": 0})
                body = json.dumps(stats).encode()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        case = parts[1] if len(parts) > 1 else ""
        rest = "/" + parts[2] if len(parts) == 3 else "/"
        if case not in CASES:
            self.send_error(404)
            return
        base = f"http://127.0.0.1:{self.server.server_port}/{case}"
        if rest == INDEX_PATH:
            entry = [{"manifest": {"url": f"{base}/manifest.json"}}]
            index = {platform: {"jre-legacy": entry} for platform in ("linux", "gamecore")}
            self.answer(case, json.dumps(index).encode())
        elif rest == "/manifest.json":
            self.answer(case, json.dumps(manifest(base, case, self.server.unsized_sha1)).encode())
        elif rest == "/files/java":
            self.answer(case, JAVA)
        elif rest == "/files/jvm.cfg":
            self.answer(case, JVM_CFG)
        elif rest == "/files/rt.jar":
            self.count(case, 0, attempt=True)
            if case == "valid":
                self.answer(case, SMALL)
            elif case == "overlong":
                self.head(case, RUNTIME_BYTES)
                self.stream(case, RUNTIME_BYTES, SMALL)
            elif case == "endless":
                self.head(case)
                self.stream(case, ENDLESS_BYTES, SMALL)
            else:
                self.head(case, UNSIZED_BYTES)
                self.stream(case, UNSIZED_BYTES)
        else:
            self.send_error(404)


def main():
    port = int(sys.argv[1])
    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    server.lock = threading.Lock()
    server.stats = {}
    server.unsized_sha1 = sha1_of_zeros(UNSIZED_BYTES)
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
