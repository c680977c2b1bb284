#!/usr/bin/env python3
"""Writes a small TrueType font for the font fuzz target's seeds.

A shipped font has thousands of glyphs, and baking one takes milliseconds,
so a fuzzer that starts from it runs a few hundred times a second. This one
has the tables a font reader needs (head, hhea, maxp, hmtx, loca, glyf,
cmap, name, post) and three glyphs behind every character the game bakes:
the printable ASCII and Latin-1, a tick and a few private-use icons.

usage: fuzz-seed-font.py OUT.ttf [--compound]
"""
import struct
import sys


def glyph(contours):
    """A simple glyph of on-curve points, coordinates as 16-bit deltas."""
    points = [p for c in contours for p in c]
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    out = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack(">H", end)
    out += struct.pack(">H", 0) + bytes([0x01] * len(points))
    last = (0, 0)
    dx, dy = b"", b""
    for p in points:
        dx += struct.pack(">h", p[0] - last[0])
        dy += struct.pack(">h", p[1] - last[1])
        last = p
    return out + dx + dy


def compound(of):
    """A glyph made of glyph `of`, shifted: the path composite glyphs take."""
    # Word arguments (0x0001) that are an x, y offset (0x0002).
    return struct.pack(">hhhhh", -1, 0, 0, 600, 700) + struct.pack(">HHhh", 0x0001 | 0x0002, of, 50, 20)


def cmap(groups):
    """A format 13 map (many characters to one glyph) of (first, last, glyph) runs."""
    body = b"".join(struct.pack(">III", a, b, g) for a, b, g in groups)
    sub = struct.pack(">HHIII", 13, 0, 16 + len(body), 0, len(groups)) + body
    return struct.pack(">HHHHI", 0, 1, 3, 10, 12) + sub


def font(with_compound):
    square = [[(50, 0), (550, 0), (550, 700), (50, 700)]]
    ring = [[(50, 0), (550, 0), (550, 700), (50, 700)], [(150, 100), (150, 600), (450, 600), (450, 100)]]
    glyphs = [b"", glyph(square), glyph(ring)]
    if with_compound:
        glyphs.append(compound(1))
    glyf, loca = b"", []
    for g in glyphs:
        loca.append(len(glyf) // 2)
        glyf += g + b"\0" * (len(g) % 2)
    loca.append(len(glyf) // 2)
    n = len(glyphs)
    last = n - 1
    tables = {
        b"head": struct.pack(">IIIIHHQQhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0x000B, 1000, 0, 0,
                             0, 0, 600, 700, 0, 8, 2, 0, 0),
        b"hhea": struct.pack(">IhhhHhhhhhh5hH", 0x10000, 800, -200, 100, 600, 0, 0, 600, 1, 0, 0,
                             0, 0, 0, 0, 0, n),
        b"maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x10000, n, 8, 2, 4, 1, 2, 0, 0, 0, 0, 0, 0, 1, 1),
        b"hmtx": b"".join(struct.pack(">Hh", 600, 50) for _ in glyphs),
        b"loca": b"".join(struct.pack(">H", o) for o in loca),
        b"glyf": glyf,
        b"cmap": cmap([(0x20, 0x7E, 1), (0xA0, 0xFF, 2), (0x2713, 0x2713, last), (0xF000, 0xF00F, 1)]),
        b"name": struct.pack(">HHH", 0, 0, 6),
        b"post": struct.pack(">IIhhIIIII", 0x30000, 0, -100, 50, 0, 0, 0, 0, 0),
    }
    count = len(tables)
    search = 2 ** (count.bit_length() - 1)
    out = struct.pack(">IHHHH", 0x10000, count, 16 * search, search.bit_length() - 1, 16 * count - 16 * search)
    offset = 12 + 16 * count
    directory, data = b"", b""
    for tag in sorted(tables):
        body = tables[tag]
        padded = body + b"\0" * (-len(body) % 4)
        total = sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF
        directory += tag + struct.pack(">III", total, offset + len(data), len(body))
        data += padded
    return out + directory + data


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(font("--compound" in sys.argv[2:]))
