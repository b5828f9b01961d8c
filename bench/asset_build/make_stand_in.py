#!/usr/bin/env python3
"""Writes a stand-in front end with the web client's make-up (script chunks with source
maps, style sheets, SVG, PNG and WebP images, sounds) from files found on this machine, so
that the asset build step can be timed at the real table's size. Deterministic for a seed."""
import base64
import json
import os
import random
import sys
from pathlib import Path

SCRIPT_ROOTS = ["/usr/lib/node_modules", "/usr/share/javascript", "/usr/share/nodejs"]
IMAGE_ROOTS = ["/usr/share/icons", "/usr/share/pixmaps", "/usr/share"]
VLQ = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


def files_under(roots, suffix, minimum=1):
    found = []
    for root in roots:
        for directory, _, names in os.walk(root):
            for name in sorted(names):
                path = Path(directory, name)
                if name.endswith(suffix) and path.is_file() and path.stat().st_size >= minimum:
                    found.append(path)
    return sorted(set(found))


def vlq(value):
    value = (-value << 1) | 1 if value < 0 else value << 1
    text = ""
    while True:
        digit = value & 31
        value >>= 5
        text += VLQ[digit | (32 if value else 0)]
        if not value:
            return text


def mappings(rng, lines):
    return ";".join(
        ",".join("".join(vlq(rng.randint(-40, 40)) for _ in range(4))
                 for _ in range(rng.randint(2, 12)))
        for _ in range(lines))


def chunk(rng, scripts, size):
    parts, sources, total = [], [], 0
    while total < size:
        path = rng.choice(scripts)
        text = path.read_text(errors="replace")
        parts.append(text)
        sources.append(str(path))
        total += len(text)
    return "\n".join(parts), sources, parts


def main(out, seed=1):
    rng = random.Random(seed)
    out = Path(out)
    scripts = files_under(SCRIPT_ROOTS, ".js", 2000)
    pngs = files_under(IMAGE_ROOTS, ".png", 4000)[:400]
    svgs = files_under(IMAGE_ROOTS, ".svg", 1000)[:400]
    if not scripts or not pngs or not svgs:
        sys.exit("no scripts or images found to build the stand-in from")
    (out / "assets").mkdir(parents=True, exist_ok=True)
    (out / "images").mkdir(exist_ok=True)
    (out / "sounds").mkdir(exist_ok=True)
    for n in range(219):
        size = int(rng.lognormvariate(9.7, 1.0))  # a median near 16 kB, a few far larger
        code, sources, contents = chunk(rng, scripts, min(size, 2_000_000))
        name = f"chunk-{n:03d}-{rng.getrandbits(32):08x}.js"
        (out / "assets" / name).write_text(code)
        source_map = {"version": 3, "file": name, "sources": sources,
                      "sourcesContent": contents,
                      "mappings": mappings(rng, code.count("\n") + 1)}
        (out / "assets" / (name + ".map")).write_text(json.dumps(source_map))
    for n in range(2):
        (out / "assets" / f"style-{n}.css").write_text(
            "".join(f".c{i}{{margin:{i % 17}px;color:#{i * 2654435761 % 16777216:06x}}}\n"
                    for i in range(20000)))
    for n in range(32):
        (out / "images" / f"icon-{n}.svg").write_bytes(rng.choice(svgs).read_bytes())
    for n in range(38):
        (out / "images" / f"picture-{n}.png").write_bytes(rng.choice(pngs).read_bytes())
    for n in range(8):  # WebP and MP3 hold compressed data: random bytes behave alike
        (out / "images" / f"photo-{n}.webp").write_bytes(rng.randbytes(60_000))
    for n in range(5):
        (out / "sounds" / f"sound-{n}.mp3").write_bytes(rng.randbytes(150_000))
    (out / "index.html").write_text("<!doctype html><title>stand-in</title>" * 20)
    print(out, sum(p.stat().st_size for p in out.rglob("*") if p.is_file()), "bytes,",
          sum(1 for p in out.rglob("*") if p.is_file()), "files")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 1)
