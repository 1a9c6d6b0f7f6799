#!/usr/bin/env python3
"""Draws the menu's button and panel sprites into assets/sprites (plain PNG, no dependency),
and the game's icon in the sizes the desktop asks for into packaging/icons.

They are white rounded rectangles with a soft edge, tinted by each Image's colour; each size
is drawn at the aspect it is shown at, so the corners stay round. The icon's colours are the
"icon" group of assets/palette.json. Rerun after a change; the files are committed.
"""
import pathlib
import struct
import zlib

import palette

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


ICON_SIZES = (48, 128, 256)


ICON = palette.group("icon")
TILE = ICON.opaque_floats("tile")


def icon(size):
    """A guard's view cone sweeping toward a hooded figure, on a dark rounded tile."""
    return png(size, size, icon_pixel(size))


def icon_pixel(size):
    """The icon's pixel (x, y) -> RGBA at `size` pixels square (the corners are transparent)."""
    import math
    s = float(size)
    tile = TILE
    cone = ICON.opaque_floats("cone")
    figure = ICON.opaque_floats("figure")
    gold = ICON.opaque_floats("gold")
    radius = s * 0.18

    def inside_tile(px, py):
        cx = min(max(px, radius), s - radius)
        cy = min(max(py, radius), s - radius)
        corner = ((px - cx) ** 2 + (py - cy) ** 2) ** 0.5
        return radius - corner if corner > 0 else min(px, py, s - px, s - py)

    guard = (s * 0.22, s * 0.24)

    def in_cone(px, py):
        dx, dy = px - guard[0], py - guard[1]
        length = math.hypot(dx, dy)
        if length > s * 0.78 or length < 1e-6:
            return 0.0
        angle = math.atan2(dy, dx) - math.radians(45)
        return max(0.0, min(1.0, (math.radians(24) - abs(angle)) * length))

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        alpha = max(0.0, min(1.0, inside_tile(px, py)))
        colour = tile
        c = in_cone(px, py) * (0.85 - 0.6 * math.hypot(px - guard[0], py - guard[1]) / s)
        colour = tuple(a * (1 - c) + b * c for a, b in zip(colour, cone))
        for centre, r, paint in (((guard[0], guard[1]), s * 0.07, gold),  # the guard
                                 ((s * 0.66, s * 0.64), s * 0.13, figure),  # the figure's hood
                                 ((s * 0.66, s * 0.66), s * 0.075, tile)):  # its shadowed face
            cover = max(0.0, min(1.0, r - math.hypot(px - centre[0], py - centre[1])))
            colour = tuple(a * (1 - cover) + b * cover for a, b in zip(colour, paint))
        return tuple(int(round(255 * v)) for v in colour) + (int(255 * alpha),)

    return pixel


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    folder = root / "assets" / "sprites"
    folder.mkdir(parents=True, exist_ok=True)
    for name, (width, height, radius, border) in SHAPES.items():
        (folder / f"{name}.png").write_bytes(rounded(width, height, radius, border))
    icons = root / "packaging" / "icons"
    icons.mkdir(parents=True, exist_ok=True)
    for size in ICON_SIZES:
        (icons / f"furtif-{size}.png").write_bytes(icon(size))


if __name__ == "__main__":
    main()
