#!/usr/bin/env python3
"""Cuts the page's fonts down to the glyphs the game can draw.

    python3 tools/web/subset_fonts.py SOURCE_ROOT OUT_DIR FONT...

The glyphs kept: printable ASCII and Latin-1 whole (numbers, formatted texts and names that come
from outside, such as a leaderboard's players), every character of the string literals in the
game's sources (titles, labels, the icons written as UTF-8 escapes) and the icon code points the
content names as numbers (0xf000 and up). Each font goes to OUT_DIR under its own file name, with
its outlines, metrics and kerning as they were and without hinting (the page's rasteriser does not
read it). Prints the glyph count and the sizes before and after.
"""
import os
import re
import sys

from fontTools import subset

SOURCE_DIRS = ["app", "content", "run", "characters", "screens", "services", "sdk", "engine", "platform"]
LITERAL = re.compile(r'(?<![\w\'])(?:u8)?"((?:[^"\\\n]|\\.)*)"')
ICON_NUMBER = re.compile(r"\b0x([fF][0-9a-fA-F]{3})\b")
ESCAPE = re.compile(r"\\(x[0-9a-fA-F]{1,2}|u[0-9a-fA-F]{4}|U[0-9a-fA-F]{8}|[0-7]{1,3}|.)")
SIMPLE = {"n": 10, "t": 9, "r": 13, "0": 0, "\\": 92, '"': 34, "'": 39, "?": 63, "a": 7, "b": 8, "f": 12, "v": 11}


def literal_text(body):
    """The characters of a C++ string literal's body, its escapes read as UTF-8 bytes."""
    out = bytearray()
    pos = 0
    for m in ESCAPE.finditer(body):
        out += body[pos:m.start()].encode("utf-8")
        e = m.group(1)
        if e[0] == "x":
            out.append(int(e[1:], 16))
        elif e[0] in "uU":
            out += chr(int(e[1:], 16)).encode("utf-8")
        elif e[0] in "01234567":
            out.append(int(e, 8) & 0xFF)
        else:
            out.append(SIMPLE.get(e, ord(e[0]) & 0xFF))
        pos = m.end()
    out += body[pos:].encode("utf-8")
    return out.decode("utf-8", errors="replace")


def collect(root):
    chars = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100)) | {0xFFFD}
    for d in SOURCE_DIRS:
        for base, _, files in os.walk(os.path.join(root, d)):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                with open(os.path.join(base, name), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for m in LITERAL.finditer(text):
                    chars.update(ord(c) for c in literal_text(m.group(1)) if ord(c) >= 0x20)
                if d == "content":
                    chars.update(int(h, 16) for h in ICON_NUMBER.findall(text))
    return chars


def main():
    if len(sys.argv) < 4:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    root, out_dir, fonts = sys.argv[1], sys.argv[2], sys.argv[3:]
    chars = collect(root)
    os.makedirs(out_dir, exist_ok=True)
    options = subset.Options()
    options.hinting = False
    options.notdef_outline = True
    options.name_IDs = ["*"]
    options.legacy_kern = True  # the rasteriser reads the kern table
    options.layout_features = ["kern"]
    for path in fonts:
        font = subset.load_font(path, options)
        sub = subset.Subsetter(options)
        sub.populate(unicodes=sorted(chars))
        sub.subset(font)
        out = os.path.join(out_dir, os.path.basename(path))
        subset.save_font(font, out, options)
        print(f"fonts: {os.path.basename(path)}: {len(font.getGlyphOrder())} glyphs, "
              f"{os.path.getsize(path)} -> {os.path.getsize(out)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
