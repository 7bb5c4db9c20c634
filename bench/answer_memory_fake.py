#!/usr/bin/env python3
"""Loopback service for the answer-memory benchmark.

Every request is answered with a body made as it is sent, so that gigabytes cost this process
nothing: HUGE_BYTES bytes (default 2 GiB) with chunked transfer coding (the client learns no
length), beginning with "{" and then blanks. Two paths answer otherwise:

  /v2/version/many   a Modrinth version whose `files` list holds FILES entries (default 200,000)
  /files/...         a small file, for the one download that follows that version

  answer_memory_fake.py PORT     (prints "ready" once listening)
"""
import json, os, sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HUGE_BYTES = int(os.environ.get("HUGE_BYTES", str(2 << 30)))
FILES = int(os.environ.get("FILES", "200000"))
PIECE = b" " * (1 << 20)


def many_files_version(port):
    files = [{"id": f"F{i:07}", "url": f"http://127.0.0.1:{port}/files/file-{i:07}.jar",
              "filename": f"file-{i:07}.jar", "primary": i == 0,
              "hashes": {"sha1": f"{i:040x}"}} for i in range(FILES)]
    # The first file is the one downloaded: it has no SHA-1, so any body is taken.
    del files[0]["hashes"]["sha1"]
    return json.dumps({"id": "many", "project_id": "P", "name": "Many files",
                       "version_number": "1.0", "dependencies": [], "files": files}).encode()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, body, content_type="application/json"):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def huge(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        sent = 0
        try:
            first = b"{"
            while sent < HUGE_BYTES:
                piece = first + PIECE[: min(len(PIECE), HUGE_BYTES - sent) - len(first)]
                first = b""
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                sent += len(piece)
            self.wfile.write(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True

    def route(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        if self.path.startswith("/v2/version/many"):
            self.answer(self.server.many)
        elif self.path.startswith("/files/"):
            self.answer(b"PK\x05\x06" + b"\0" * 18, "application/java-archive")
        else:
            self.huge()

    do_GET = route
    do_POST = route


def main():
    port = int(sys.argv[1])
    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    server.many = many_files_version(port)
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
