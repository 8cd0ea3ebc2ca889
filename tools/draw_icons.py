#!/usr/bin/env python3
"""Draws Tallywise's icons: a tally mark (four strokes and a slash) on a rounded tile.

Writes icons/32x32.png, icons/128x128.png, icons/128x128@2x.png, icons/icon.ico and
ui/public/favicon.png (the same mark in grey on transparency). Standard library only:
    python3 tools/draw_icons.py
"""
import math
import struct
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SAMPLES = 4  # per axis: 16 samples per pixel smooth the edges

TILE = (0x1F, 0x26, 0x33)
STROKE = (0xE8, 0xEC, 0xF2)
SLASH = (0xF2, 0xA6, 0x3B)
GREY = (0x8A, 0x8F, 0x98)


def rounded_square(x, y, radius):
    """Whether (x, y) in the unit square lies on a tile with corners of `radius`."""
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def capsule(x, y, ax, ay, bx, by, half_width):
    """Whether (x, y) lies within `half_width` of the segment from a to b."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy) <= half_width


STROKES = [(0.27 + 0.13 * i, 0.27, 0.27 + 0.13 * i, 0.73) for i in range(4)]
SLASH_LINE = (0.19, 0.66, 0.81, 0.34)


def layer_at(x, y, tile):
    """The colour at (x, y), or None for transparency."""
    if capsule(x, y, *SLASH_LINE, 0.045):
        return SLASH if tile else GREY
    if any(capsule(x, y, *s, 0.04) for s in STROKES):
        return STROKE if tile else GREY
    if tile and rounded_square(x, y, 0.22):
        return TILE
    return None


def render(size, tile):
    """RGBA rows of the icon at `size` pixels square."""
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour = layer_at((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size, tile)
                    if colour:
                        r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            row += bytes((r // a, g // a, b // a, 255 * a // SAMPLES ** 2)) if a else bytes(4)
        rows.append(bytes(row))
    return rows


def png(rows):
    size = len(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def ico(images):
    """An icon file holding PNG-compressed images (size -> png bytes)."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, data = b"", b""
    for size, image in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return header + entries + data


def main():
    icons = ROOT / "icons"
    by_size = {size: png(render(size, tile=True)) for size in (16, 32, 48, 128, 256)}
    (icons / "32x32.png").write_bytes(by_size[32])
    (icons / "128x128.png").write_bytes(by_size[128])
    (icons / "128x128@2x.png").write_bytes(by_size[256])
    (icons / "icon.ico").write_bytes(ico([(s, by_size[s]) for s in (16, 32, 48, 256)]))
    (ROOT / "ui" / "public" / "favicon.png").write_bytes(png(render(128, tile=False)))


if __name__ == "__main__":
    main()
