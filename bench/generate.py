#!/usr/bin/env python3
"""Generates a synthetic game version shaped like a modern release, laid out for a static server.

Output folder (served as the server's document root):
  mc/game/version_manifest_v2.json         the version manifest listing the one version
  v1/packages/<sha1>/<id>.json             the version JSON
  v1/packages/<sha1>/<index id>.json       the asset index
  v1/objects/<sha1>/client.jar             the client jar
  libraries/<maven path>                   the libraries (a few of them native jars)
  assets/<xx>/<hash>                       the asset objects (QUARNEL_MOJANG_RESOURCES_URL = base/assets)
  urls.curl                                curl config: every URL the installation fetches, with its output path
  integrity.list                           client jar and library files, relative to a game root
  stats.txt                                the size figures of the asset objects

Every byte is derived from the seed, so two runs with the same seed give the same files. Data files
that are already present with the right size are kept, so a second run only rewrites the JSONs.
"""
import argparse
import hashlib
import io
import json
import math
import os
import random
import sys
import zipfile

MIB = 1024 * 1024
VERSION_ID = "bench-1.21"
INDEX_ID = "17"


def content(seed, kind, number, size):
    """Incompressible, deterministic bytes for one file."""
    return hashlib.shake_256(f"{seed}:{kind}:{number}".encode()).digest(size)


def fitted_sizes(count, low, high, target_sum, rng):
    """`count` sizes between low and high whose sum is about target_sum.

    Sizes follow low * (high/low) ** (u ** p) over evenly spread u; p is found by bisection so
    the sum meets the target (p = 1 is log-uniform, a larger p crowds the sizes towards low)."""
    us = [(i + rng.random()) / count for i in range(count)]
    us[-1] = 1.0  # the largest file is exactly `high`

    def total(p):
        return sum(low * (high / low) ** (u ** p) for u in us)

    lo_p, hi_p = 0.01, 200.0
    for _ in range(100):
        mid = math.sqrt(lo_p * hi_p)
        if total(mid) > target_sum:
            lo_p = mid
        else:
            hi_p = mid
    p = math.sqrt(lo_p * hi_p)
    return [int(low * (high / low) ** (u ** p)) for u in us]


def asset_sizes(rng, total_bytes, count, big_count, largest):
    small_limit = 64 * 1024
    tail_count = count * 10 // 100  # files of 64 KiB and more
    small = []
    while len(small) < count - tail_count:
        s = int(rng.lognormvariate(math.log(9400), 1.1))
        if 120 <= s < small_limit:
            small.append(s)
    big_target = total_bytes * 60 // 100
    middle_target = total_bytes - big_target - sum(small)
    big = fitted_sizes(big_count, MIB, largest, big_target, rng)
    middle = fitted_sizes(tail_count - big_count, small_limit, MIB - 1, middle_target, rng)
    sizes = small + middle + big
    rng.shuffle(sizes)
    return sizes


ASSET_FOLDERS = ["sounds/ambient/cave", "sounds/block/stone", "sounds/mob/zombie", "sounds/music/game",
                 "sounds/records", "textures/block", "textures/item", "textures/entity",
                 "lang", "shaders/core", "icons", "font"]
ASSET_EXTENSIONS = {"sounds": ".ogg", "textures": ".png", "lang": ".json", "shaders": ".json",
                    "icons": ".png", "font": ".json"}


def asset_name(rng, number):
    folder = rng.choice(ASSET_FOLDERS)
    ext = ASSET_EXTENSIONS[folder.split("/")[0]]
    return f"minecraft/{folder}/file_{number:05d}{ext}"


def native_jar(seed, number, size):
    """A real ZIP holding one shared library and a manifest, as the native jars do."""
    buffer = io.BytesIO()
    def entry(name):  # a fixed time stamp, so the jar's bytes depend on the seed alone
        return zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))

    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_STORED) as jar:
        jar.writestr(entry("META-INF/MANIFEST.MF"), "Manifest-Version: 1.0\n")
        jar.writestr(entry(f"linux/x64/org/lwjgl/liblwjgl_part{number}.so"),
                     content(seed, "native", number, size))
    return buffer.getvalue()


def write_file(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temp = path + ".tmp"
    with open(temp, "wb") as out:
        out.write(data)
    os.replace(temp, path)


def keep_or_write(path, make):
    """Returns (sha1, size) of the file, made by make() unless a file of that content is there."""
    data = make()
    if os.path.isfile(path) and os.path.getsize(path) == len(data):
        with open(path, "rb") as existing:
            if hashlib.sha1(existing.read()).digest() == hashlib.sha1(data).digest():
                return hashlib.sha1(data).hexdigest(), len(data)
    write_file(path, data)
    return hashlib.sha1(data).hexdigest(), len(data)


def json_bytes(value):
    return json.dumps(value, indent=2).encode()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default="/tmp/quarnel-bench/www", help="document root to fill")
    parser.add_argument("--base-url", default="http://127.0.0.1:18080", help="URL the server is reached at")
    parser.add_argument("--seed", default="quarnel-bench-1")
    parser.add_argument("--assets", type=int, default=4300)
    parser.add_argument("--asset-mib", type=int, default=415)
    parser.add_argument("--big-assets", type=int, default=90, help="files holding 60 %% of the asset bytes")
    parser.add_argument("--largest", type=int, default=11 * 1000 * 1000)
    parser.add_argument("--libraries", type=int, default=60)
    parser.add_argument("--natives", type=int, default=4, help="how many of the libraries are native jars")
    parser.add_argument("--client-mib", type=int, default=26)
    args = parser.parse_args()

    out = os.path.abspath(args.out)
    base = args.base_url.rstrip("/")
    rng = random.Random(args.seed)
    os.makedirs(out, exist_ok=True)

    # Asset objects.
    sizes = asset_sizes(rng, args.asset_mib * MIB, args.assets, args.big_assets, args.largest)
    objects = {}
    for number, size in enumerate(sizes):
        data = content(args.seed, "asset", number, size)
        digest = hashlib.sha1(data).hexdigest()
        path = os.path.join(out, "assets", digest[:2], digest)
        if not (os.path.isfile(path) and os.path.getsize(path) == size):
            write_file(path, data)
        objects[asset_name(rng, number)] = {"hash": digest, "size": size}

    # Client jar and libraries.
    client_data = content(args.seed, "client", 0, args.client_mib * MIB)
    client_sha1, client_size = hashlib.sha1(client_data).hexdigest(), len(client_data)
    client_rel = f"v1/objects/{client_sha1}/client.jar"
    keep_or_write(os.path.join(out, client_rel), lambda: client_data)
    del client_data

    libraries = []
    library_paths = []
    for number in range(args.libraries):
        native = number >= args.libraries - args.natives
        version = f"3.3.{number}" if native else f"{1 + number % 7}.{number}.0"
        artifact = f"lib{number:02d}"
        if native:
            name = f"org.lwjgl:lwjgl-part{number}:{version}:natives-linux"
            rel = f"org/lwjgl/lwjgl-part{number}/{version}/lwjgl-part{number}-{version}-natives-linux.jar"
            make = lambda n=number: native_jar(args.seed, n, int(200_000 * (1 + rng.random())))
        else:
            name = f"com.bench.group{number % 9}:{artifact}:{version}"
            rel = f"com/bench/group{number % 9}/{artifact}/{version}/{artifact}-{version}.jar"
            size = int(8_000 * (450 ** rng.random()))  # 8 KB to 3.6 MB, log-uniform
            make = lambda n=number, s=size: content(args.seed, "library", n, s)
        sha1, size = keep_or_write(os.path.join(out, "libraries", rel), make)
        libraries.append({"name": name, "downloads": {"artifact": {
            "path": rel, "sha1": sha1, "size": size, "url": f"{base}/libraries/{rel}"}}})
        library_paths.append("libraries/" + rel)

    # Asset index, version JSON, manifest.
    index_data = json.dumps({"objects": objects}, separators=(",", ":")).encode()
    index_sha1 = hashlib.sha1(index_data).hexdigest()
    index_rel = f"v1/packages/{index_sha1}/{INDEX_ID}.json"
    write_file(os.path.join(out, index_rel), index_data)
    total_size = sum(sizes)

    version = {
        "arguments": {"game": ["--username", "${auth_player_name}"], "jvm": ["-cp", "${classpath}"]},
        "assetIndex": {"id": INDEX_ID, "sha1": index_sha1, "size": len(index_data),
                       "totalSize": total_size, "url": f"{base}/{index_rel}"},
        "assets": INDEX_ID,
        "complianceLevel": 1,
        "downloads": {"client": {"sha1": client_sha1, "size": client_size, "url": f"{base}/{client_rel}"}},
        "id": VERSION_ID,
        "javaVersion": {"component": "java-runtime-delta", "majorVersion": 21},
        "libraries": libraries,
        "mainClass": "net.minecraft.client.main.Main",
        "minimumLauncherVersion": 21,
        "releaseTime": "2024-06-13T08:24:03+00:00",
        "time": "2024-06-13T08:24:03+00:00",
        "type": "release",
    }
    version_data = json_bytes(version)
    version_sha1 = hashlib.sha1(version_data).hexdigest()
    version_rel = f"v1/packages/{version_sha1}/{VERSION_ID}.json"
    write_file(os.path.join(out, version_rel), version_data)
    manifest = {"latest": {"release": VERSION_ID, "snapshot": VERSION_ID}, "versions": [{
        "id": VERSION_ID, "type": "release", "url": f"{base}/{version_rel}",
        "time": version["time"], "releaseTime": version["releaseTime"],
        "sha1": version_sha1, "complianceLevel": 1}]}
    write_file(os.path.join(out, "mc", "game", "version_manifest_v2.json"), json_bytes(manifest))

    # The URL list for curl, outputs relative to its --output-dir, in the launcher's layout.
    lines = []

    def add(url, output):
        lines.append(f'url = "{url}"\noutput = "{output}"\n')

    add(f"{base}/{version_rel}", f"versions/{VERSION_ID}/{VERSION_ID}.json")
    add(f"{base}/{client_rel}", f"{VERSION_ID}.jar")
    for library in libraries:
        artifact = library["downloads"]["artifact"]
        add(artifact["url"], "libraries/" + artifact["path"])
    add(f"{base}/{index_rel}", f"assets/indexes/{INDEX_ID}.json")
    for digest in sorted({o["hash"] for o in objects.values()}):
        add(f"{base}/assets/{digest[:2]}/{digest}", f"assets/objects/{digest[:2]}/{digest}")
    write_file(os.path.join(out, "urls.curl"), "".join(lines).encode())
    write_file(os.path.join(out, "integrity.list"),
               ("\n".join([f"{VERSION_ID}.jar"] + library_paths) + "\n").encode())
    with open(os.path.join(out, "version_url"), "w") as f:
        f.write(f"{base}/{version_rel}\n")

    # Size figures, to check the shape.
    ordered = sorted(sizes)
    top = sum(ordered[-args.big_assets:])
    library_bytes = sum(l["downloads"]["artifact"]["size"] for l in libraries)
    stats = (
        f"assets: {len(sizes)} objects, {total_size} bytes ({total_size / MIB:.1f} MiB)\n"
        f"  median {ordered[len(ordered) // 2]} bytes, "
        f"{100 * sum(1 for s in sizes if s < 64 * 1024) / len(sizes):.1f} % under 64 KiB, "
        f"largest {ordered[-1]} bytes\n"
        f"  the {args.big_assets} largest hold {100 * top / total_size:.1f} % of the bytes\n"
        f"libraries: {len(libraries)} ({args.natives} native jars), {library_bytes} bytes\n"
        f"client jar: {client_size} bytes\n"
        f"files to fetch: {len(lines)}, "
        f"{total_size + library_bytes + client_size + len(index_data) + len(version_data)} bytes\n")
    write_file(os.path.join(out, "stats.txt"), stats.encode())
    sys.stdout.write(stats)


if __name__ == "__main__":
    main()
