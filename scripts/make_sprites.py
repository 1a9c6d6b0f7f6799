#!/usr/bin/env python3
"""Draws the HUD and shop sprites into assets/sprites (plain PNG, no dependency).

Each weapon has a picture (its name, the shop's identity) and a selector frame
("selecteur_" + name). Rerun after changing the table; the files are committed.
"""
import pathlib
import struct
import zlib

WEAPONS = {
    "couteau": (200, 200, 210),
    "gun": (90, 160, 230),
    "mitraillette": (120, 200, 120),
    "ak47": (220, 150, 70),
    "shotgun": (200, 90, 90),
    "bazooka": (150, 110, 200),
    "silencieux": (90, 90, 100),
}


def png(width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def weapon_picture(color):
    # A horizontal bar with a grip: reads as a weapon at HUD size.
    def pixel(x, y):
        body = 8 <= y < 28 and 6 <= x < 122
        grip = 28 <= y < 56 and 20 <= x < 40
        return (*color, 255) if body or grip else (0, 0, 0, 0)
    return png(128, 64, pixel)


def selector_frame(color):
    def pixel(x, y):
        edge = min(x, y, 95 - x, 95 - y)
        if edge < 6:
            return (*color, 255)
        return (*color, 70)
    return png(96, 96, pixel)


def play_video():
    def pixel(x, y):
        # A triangle pointing right inside a dark square.
        inside = 30 <= x < 70 and abs(y - 48) < (x - 30) * 0.6 + 1 and abs(y - 48) <= 24
        return (255, 255, 255, 255) if inside else (30, 30, 40, 230)
    return png(96, 96, pixel)


def main():
    folder = pathlib.Path(__file__).resolve().parent.parent / "assets" / "sprites"
    folder.mkdir(parents=True, exist_ok=True)
    for name, color in WEAPONS.items():
        (folder / f"{name}.png").write_bytes(weapon_picture(color))
        (folder / f"selecteur_{name}.png").write_bytes(selector_frame(color))
    (folder / "playVideo.png").write_bytes(play_video())


if __name__ == "__main__":
    main()
