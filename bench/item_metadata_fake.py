#!/usr/bin/env python3
"""Loopback Modrinth and launcher-API fake for the item-metadata benchmark.

Generates N mod jars (fabric.mod.json and an icon each) into a folder and serves what the
launcher asks about them: a third known to Modrinth by SHA-1, a third to CurseForge by
fingerprint, a third unknown (their titles and icons come from the jars themselves).

  item_metadata_fake.py generate MODS_DIR STATE_JSON COUNT
  item_metadata_fake.py serve STATE_JSON PORT      (prints "ready" once listening)
"""
import hashlib, io, json, sys, zipfile
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlparse, parse_qs


def fingerprint(data):
    data = bytes(b for b in data if b not in (9, 10, 13, 32))
    m, mask = 0x5BD1E995, 0xFFFFFFFF
    h = (1 ^ len(data)) & mask
    i = 0
    while i + 4 <= len(data):
        k = int.from_bytes(data[i:i + 4], "little")
        k = (k * m) & mask
        k ^= k >> 24
        k = (k * m) & mask
        h = ((h * m) & mask) ^ k
        i += 4
    if i < len(data):
        h ^= int.from_bytes(data[i:], "little")
        h = (h * m) & mask
    h ^= h >> 13
    h = (h * m) & mask
    h ^= h >> 15
    return h - (1 << 32) if h >= 1 << 31 else h


def generate(mods_dir, state_path, count):
    state = {"modrinth": {}, "projects": {}, "curseforge": {}, "mods": {}}
    for i in range(count):
        name = f"mod-{i:04}.jar"
        buf = io.BytesIO()
        with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("fabric.mod.json", json.dumps(
                {"schemaVersion": 1, "id": f"mod{i}", "name": f"Mod {i}",
                 "icon": f"assets/mod{i}/icon.png", "depends": {"minecraft": "~1.20.1"}}))
            z.writestr(f"assets/mod{i}/icon.png", b"\x89PNG\r\n\x1a\n" + bytes([i % 256]) * 2048)
            z.writestr(f"com/example/mod{i}/Main.class", bytes(range(256)) * 64)
        data = buf.getvalue()
        with open(f"{mods_dir}/{name}", "wb") as f:
            f.write(data)
        kind = i % 3
        if kind == 0:
            sha1 = hashlib.sha1(data).hexdigest()
            pid = f"P{i}"
            state["modrinth"][sha1] = {"id": f"V{i}", "project_id": pid, "name": name,
                                       "version_number": "1.0", "files": []}
            state["projects"][pid] = {"id": pid, "title": f"Modrinth {i}",
                                      "icon_url": f"http://127.0.0.1/icons/{pid}.png"}
        elif kind == 1:
            state["curseforge"][str(fingerprint(data))] = {
                "id": fingerprint(data), "file": {"id": i, "modId": 1000 + i, "fileName": name}}
            state["mods"][str(1000 + i)] = {"id": 1000 + i, "name": f"Curse {i}",
                                            "logo": {"thumbnailUrl": f"http://127.0.0.1/cf/{i}.png"}}
    with open(state_path, "w") as f:
        json.dump(state, f)


def serve(state_path, port):
    state = json.load(open(state_path))

    class Handler(BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def answer(self, body):
            data = json.dumps(body).encode()
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def body(self):
            return json.loads(self.rfile.read(int(self.headers.get("Content-Length", 0))) or b"{}")

        def do_POST(self):
            path = urlparse(self.path).path
            if path == "/v2/version_files":
                known = state["modrinth"]
                self.answer({h: known[h] for h in self.body().get("hashes", []) if h in known})
            elif path == "/integrations/curseforge/v1/fingerprints/432":
                known = state["curseforge"]
                matches = [known[str(f)] for f in self.body().get("fingerprints", []) if str(f) in known]
                self.answer({"data": {"exactMatches": matches}})
            else:
                self.send_error(404)

        def do_GET(self):
            url = urlparse(self.path)
            query = parse_qs(url.query)
            if url.path == "/v2/projects":
                ids = json.loads(query.get("ids", ["[]"])[0])
                self.answer([state["projects"][p] for p in ids if p in state["projects"]])
            elif url.path == "/integrations/curseforge/v1/mods":
                ids = query.get("modIds", [""])[0].split(",")
                self.answer({"data": [state["mods"][m] for m in ids if m in state["mods"]]})
            else:
                self.send_error(404)

    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    if sys.argv[1] == "generate":
        generate(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    else:
        serve(sys.argv[2], int(sys.argv[3]))
