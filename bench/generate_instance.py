#!/usr/bin/env python3
"""Writes an instance folder shaped like a modded one, for the backup benchmark.

  config.json, settings.json, options.txt
  mods/*.jar               already-compressed data (jars are ZIPs), 50 KiB to 3 MiB each
  config/**/*.toml|json    small text files
  saves/<world>/region/*.mca  partly compressible region files, level.dat, playerdata
  resourcepacks/*.zip, logs/ (left out of backups)
  saves/Big World/region/*.mca  with --noise-mib: that much more, in 64 MiB files of noise (a
                           large world's regions, which no archive shrinks)

Every byte follows from the seed, so two runs give the same folder.
"""
import argparse
import json
import os
import random

KIB = 1024


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def compressible(rng, size):
    words = [b"minecraft:stone", b"air", b"oak_log", b"Data", b"Pos", b"\x00\x00\x00\x01"]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) if rng.random() < 0.7 else rng.randbytes(8)
    return bytes(out[:size])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--noise-mib", type=int, default=0)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    out = args.out
    n = lambda count: max(1, int(count * args.scale))

    config = {"id": "bench", "name": "Bench", "icon_path": None, "game_version": "1.20.1",
              "loader": "fabric", "loader_version": "0.15.0", "created_at": 1700000000,
              "play_time_seconds": 0, "last_played_at": None}
    write(os.path.join(out, "config.json"), json.dumps(config, indent=2).encode())
    write(os.path.join(out, "settings.json"), b"{}")
    write(os.path.join(out, "options.txt"), b"version:3465\nresourcePacks:[\"vanilla\"]\n" * 20)
    for i in range(n(180)):
        write(os.path.join(out, "mods", f"mod-{i:03}.jar"), rng.randbytes(rng.randint(50 * KIB, 1500 * KIB)))
    for i in range(n(1800)):
        text = "\n".join(f"key{j} = {rng.randint(0, 1000)}" for j in range(rng.randint(5, 120)))
        write(os.path.join(out, "config", f"mod{i % 180}", f"c{i}.toml"), text.encode())
    for w in range(3):
        world = os.path.join(out, "saves", f"World {w}")
        write(os.path.join(world, "level.dat"), compressible(rng, 8 * KIB))
        for r in range(n(40)):
            write(os.path.join(world, "region", f"r.{r}.0.mca"), compressible(rng, rng.randint(200 * KIB, 1200 * KIB)))
        for p in range(n(300)):
            write(os.path.join(world, "playerdata", f"{p:08x}.dat"), compressible(rng, 2 * KIB))
    for i in range(n(5)):
        write(os.path.join(out, "resourcepacks", f"pack{i}.zip"), rng.randbytes(2048 * KIB))
    write(os.path.join(out, "logs", "latest.log"), b"[main/INFO]: hello\n" * 1000)
    # One block of noise written again and again: fast to make, and deflate (which looks back
    # 32 KiB) cannot shrink it.
    block = rng.randbytes(64 * KIB * KIB)
    for i in range((args.noise_mib + 63) // 64):
        write(os.path.join(out, "saves", "Big World", "region", f"r.{i}.0.mca"), block)


if __name__ == "__main__":
    main()
