#!/usr/bin/env python3
"""Draws the menu's button and panel sprites into assets/sprites (plain PNG, no dependency).

They are white rounded rectangles with a soft edge, tinted by each Image's colour; each size
is drawn at the aspect it is shown at, so the corners stay round. Rerun after a change; the
files are committed.
"""
import pathlib
import struct
import zlib

# name: (width, height, corner radius, border width or 0 for a filled shape)
SHAPES = {
    "menu_bouton": (360, 64, 18, 0),
    "menu_bouton_carre": (80, 80, 20, 0),
    "menu_panneau": (600, 300, 28, 0),
    "menu_cadre": (600, 300, 28, 4),
}


def png(width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def rounded(width, height, radius, border):
    def inside_distance(x, y):
        # Distance from the pixel centre into the rounded rectangle (negative outside).
        px, py = x + 0.5, y + 0.5
        cx = min(max(px, radius), width - radius)
        cy = min(max(py, radius), height - radius)
        corner = ((px - cx) ** 2 + (py - cy) ** 2) ** 0.5
        edge = min(px, py, width - px, height - py)
        return radius - corner if corner > 0 else edge

    def pixel(x, y):
        d = inside_distance(x, y)
        coverage = max(0.0, min(1.0, d))
        if border:
            coverage *= max(0.0, min(1.0, border - d + 1))
        # A faint darkening towards the bottom gives the buttons some relief.
        shade = 255 - int(40 * y / height)
        return (shade, shade, shade, int(255 * coverage))

    return png(width, height, pixel)


def main():
    folder = pathlib.Path(__file__).resolve().parent.parent / "assets" / "sprites"
    folder.mkdir(parents=True, exist_ok=True)
    for name, (width, height, radius, border) in SHAPES.items():
        (folder / f"{name}.png").write_bytes(rounded(width, height, radius, border))


if __name__ == "__main__":
    main()
