#!/usr/bin/env python3
"""Draws the page's app icons with ImageMagick from the game's own look: a zig-zag of the first
theme's ground cubes (grass tops, earth sides) with the runner's orange cube on it, on the
launch screen's blue.

    python3 tools/web/make_icons.py OUT_DIR

Writes icon-192.png and icon-512.png (the drawing filling the square, corners rounded) and
icon-maskable-512.png (a full-bleed square with the drawing inside the central safe circle, so
that a phone's mask of any shape keeps all of it).
"""
import os
import shutil
import subprocess
import sys

LAUNCH_BLUE = "#2f6f8f"  # the loading scene's clear colour
GRASS, EARTH = (0x79, 0xC4, 0x5A), (0x7A, 0x55, 0x36)  # the first theme's ground cube
RUNNER = (0xFF, 0xA5, 0x5C)  # the first character
PATH = [(0, 0), (1, 0), (1, 1), (1, 2), (2, 2)]  # forward, right, forward...: the track's corners


def shade(rgb, k):
    return "#%02x%02x%02x" % tuple(max(0, min(255, round(c * k))) for c in rgb)


def cube(cx, cy, a, rgb):
    """An isometric cube of edge `a` whose top face is centred on (cx, cy): top, left, right."""
    w, h = a * 0.866, a * 0.5
    top = [(cx, cy - h), (cx + w, cy), (cx, cy + h), (cx - w, cy)]
    left = [(cx - w, cy), (cx, cy + h), (cx, cy + h + a), (cx - w, cy + a)]
    right = [(cx + w, cy), (cx, cy + h), (cx, cy + h + a), (cx + w, cy + a)]
    out = []
    for face, k in ((left, 0.78), (right, 0.6), (top, 1.0)):
        pts = " ".join("%.2f,%.2f" % p for p in face)
        out += ["-fill", shade(rgb, k), "-draw", "polygon " + pts]
    return out


def drawing(size, scale):
    """Draw commands for the track and the runner, centred in a square of `size` px."""
    a = size * 0.16 * scale
    w, h = a * 0.866, a * 0.5
    # The path's cells in screen space, then centred on the square.
    cells = [((i - j) * w, (i + j) * h) for i, j in PATH]
    xs = [x for x, _ in cells]
    ys = [y for _, y in cells]
    ox = size / 2 - (min(xs) + max(xs)) / 2
    oy = size / 2 - (min(ys) + max(ys) + a) / 2 + a * 0.25
    cmds = []
    for (x, y), (i, j) in sorted(zip(cells, PATH), key=lambda c: c[1][0] + c[1][1]):
        cmds += cube(ox + x, oy + y, a, GRASS)
        # Earth under a rim of grass: the sides below their top third.
        cmds += ["-fill", shade(EARTH, 0.85), "-draw",
                 "polygon %.2f,%.2f %.2f,%.2f %.2f,%.2f %.2f,%.2f" % (
                     ox + x - w, oy + y + a * 0.3, ox + x, oy + y + h + a * 0.3, ox + x, oy + y + h + a,
                     ox + x - w, oy + y + a)]
        cmds += ["-fill", shade(EARTH, 0.65), "-draw",
                 "polygon %.2f,%.2f %.2f,%.2f %.2f,%.2f %.2f,%.2f" % (
                     ox + x + w, oy + y + a * 0.3, ox + x, oy + y + h + a * 0.3, ox + x, oy + y + h + a,
                     ox + x + w, oy + y + a)]
        if (i, j) == (1, 1):
            r = a * 0.42
            cmds += cube(ox + x, oy + y - r - h * 0.2, r, RUNNER)
    return cmds


def render(convert, out, size, maskable):
    scale = 0.72 if maskable else 1.0
    base = [convert, "-size", "%dx%d" % (size, size), "xc:none"]
    if maskable:
        base += ["-fill", LAUNCH_BLUE, "-draw", "rectangle 0,0 %d,%d" % (size, size)]
    else:
        r = size * 0.18
        base += ["-fill", LAUNCH_BLUE, "-draw", "roundrectangle 0,0 %d,%d %.1f,%.1f" % (size - 1, size - 1, r, r)]
    # Flat colours: a palette of 64 keeps the edges smooth at a fraction of the bytes.
    subprocess.run(base + drawing(size, scale) + ["-strip", "-dither", "None", "-colors", "64",
                                                  "-define", "png:compression-level=9", "PNG8:" + out], check=True)


def main():
    if len(sys.argv) != 2:
        print("usage: make_icons.py OUT_DIR", file=sys.stderr)
        return 2
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    convert = shutil.which("convert", path="/usr/bin") or shutil.which("convert")
    if not convert:
        print("make_icons: ImageMagick's convert is missing: run tools/setup-deps.sh", file=sys.stderr)
        return 1
    for name, size, maskable in (("icon-192.png", 192, False), ("icon-512.png", 512, False),
                                 ("icon-maskable-512.png", 512, True)):
        render(convert, os.path.join(out_dir, name), size, maskable)
    return 0


if __name__ == "__main__":
    sys.exit(main())
