#!/usr/bin/env python3
"""Draws docs/images/map-axes.svg: how a Tiled map's pixels become world units.

The map (tests/fixtures/levels/corners.tmj, 6 x 4 tiles of 32 px) is drawn as Tiled and the
level camera both show it: screen up is world +x, screen right is world -z, and the map's
top-left corner is the world origin. Each corner carries its Tiled pixel position and its world
(x, z); a guard rotated 90 degrees in Tiled faces screen right, yaw 180.

    python3 scripts/draw_map_axes.py [OUT.svg]
    python3 scripts/draw_map_axes.py --shot SHOT.png [OUT.png]

With --shot it instead cuts the map out of a screenshot of it in the game, taken by
    furtif play --scene tests/fixtures/levels/corners.tmj --frames 3 --screenshot SHOT.png
(1280 x 720), and writes it twice as large to docs/images/map-in-game.png.
"""
import json
import pathlib
import struct
import sys
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
MAP = ROOT / "tests" / "fixtures" / "levels" / "corners.tmj"
CELL = 64  # drawn pixels per tile
LEFT, TOP = 150, 90


def tiles(layer_name, game_map):
    layer = next(l for l in game_map["layers"] if l["name"] == layer_name)
    return layer["data"]


def text(x, y, value, size=15, anchor="middle", weight="normal", color="#1d232b"):
    return (f'<text x="{x}" y="{y}" font-family="DejaVu Sans, sans-serif" font-size="{size}" '
            f'text-anchor="{anchor}" font-weight="{weight}" fill="{color}">{value}</text>')


def arrow(x1, y1, x2, y2, color):
    return (f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="{color}" stroke-width="3" '
            f'marker-end="url(#head-{color[1:]})"/>')


def marker(color):
    return (f'<marker id="head-{color[1:]}" markerWidth="12" markerHeight="12" refX="8" refY="5" '
            f'markerUnits="userSpaceOnUse" orient="auto"><path d="M0,0 L10,5 L0,10 z" fill="{color}"/></marker>')


def draw(game_map):
    w, h = game_map["width"], game_map["height"]
    tw, th = game_map["tilewidth"], game_map["tileheight"]
    floor, walls = tiles("Sol", game_map), tiles("Murs", game_map)
    shades = {1: "#8c9182", 4: "#beb496", 2: "#5a5e6b", 3: "#3c281e"}
    parts = []
    for row in range(h):
        for col in range(w):
            gid = walls[row * w + col] or floor[row * w + col]
            parts.append(f'<rect x="{LEFT + col * CELL}" y="{TOP + row * CELL}" width="{CELL}" height="{CELL}" '
                         f'fill="{shades.get(gid, "#ffffff")}" stroke="#ffffff" stroke-width="1"/>')
    right, bottom = LEFT + w * CELL, TOP + h * CELL
    corners = [
        (LEFT, TOP, "start", -12, (0, 0)), (right, TOP, "end", -12, (w * tw, 0)),
        (LEFT, bottom, "start", 24, (0, h * th)), (right, bottom, "end", 24, (w * tw, h * th)),
    ]
    for x, y, anchor, dy, (px, py) in corners:
        parts.append(f'<circle cx="{x}" cy="{y}" r="6" fill="#d03a2f"/>')
        world = f"world x {-(py // th)}, z {-(px // tw)}"
        side = -1 if anchor == "end" else 1
        parts.append(text(x + side * 10, y + dy, f"Tiled ({px}, {py}) px", 14, anchor, "bold"))
        parts.append(text(x + side * 10, y + dy + (16 if dy > 0 else -16), world, 14, anchor, color="#1f5fa8"))
    # Tiled's pixel axes, from the top-left corner.
    parts.append(arrow(LEFT - 70, TOP - 40, LEFT - 10, TOP - 40, "#333333"))
    parts.append(text(LEFT - 40, TOP - 50, "Tiled x", 13))
    parts.append(arrow(LEFT - 70, TOP - 40, LEFT - 70, TOP + 20, "#333333"))
    parts.append(text(LEFT - 70, TOP + 38, "Tiled y", 13, "middle"))
    # World axes, as the level camera shows them.
    ox, oy = right + 80, TOP + h * CELL // 2 + 40
    parts.append(arrow(ox, oy, ox, oy - 80, "#1f5fa8"))
    parts.append(text(ox, oy - 90, "world +x", 14, color="#1f5fa8", weight="bold"))
    parts.append(arrow(ox, oy, ox + 80, oy, "#1f5fa8"))
    parts.append(text(ox + 84, oy + 5, "world -z", 14, "start", color="#1f5fa8", weight="bold"))
    parts.append(text(ox + 4, oy + 22, "(y up, out of the screen)", 12, "middle", color="#1f5fa8"))
    # A guard at Tiled rotation 90: facing screen right, yaw 180.
    guard = next(o for o in game_map["layers"][2]["objects"] if o.get("name") == "Garde")
    gx, gy = LEFT + guard["x"] / tw * CELL, TOP + guard["y"] / th * CELL
    parts.append(f'<circle cx="{gx}" cy="{gy}" r="11" fill="#c0392b"/>')
    parts.append(arrow(gx + 10, gy, gx + 48, gy, "#c0392b"))
    parts.append(text(gx + 4, gy - 18, "Guard, rotation 90: yaw 180", 13, "middle", color="#ffffff", weight="bold"))
    width, height = right + 260, bottom + 80
    header = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" viewBox="0 0 {width} {height}">',
              "<defs>" + "".join(marker(c) for c in ("#333333", "#1f5fa8", "#c0392b")) + "</defs>",
              f'<rect width="{width}" height="{height}" fill="#f4f5f7"/>',
              text(LEFT, 30, f"{MAP.name}: {w} x {h} tiles of {tw} px, one tile = one world unit", 16, "start", "bold")]
    return "\n".join(header + parts + ["</svg>"]) + "\n"


def read_png(path):
    """Width, height, channels and rows of an 8-bit RGB or RGBA PNG without interlacing."""
    data = pathlib.Path(path).read_bytes()
    pos, idat = 8, b""
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        pos += 12 + size
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise SystemExit(f"{path}: expected an 8-bit RGB or RGBA PNG without interlacing")
        elif kind == b"IDAT":
            idat += body
    channels = 3 if colour == 2 else 4
    raw, stride, rows, prev, i = zlib.decompress(idat), width * channels, [], bytearray(width * channels), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b, c = prev[x], (prev[x - channels] if x >= channels else 0)
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    image = zlib.compress(b"".join(b"\0" + bytes(r) for r in rows), 9)
    pathlib.Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                                   + chunk(b"IDAT", image) + chunk(b"IEND", b""))


def cut_map(shot, out, box=(547, 262, 827, 472), scale=2):
    """The map and a margin around it, from the middle of a 1280 x 720 screenshot."""
    width, height, channels, rows = read_png(shot)
    if (width, height) != (1280, 720):
        raise SystemExit(f"{shot}: expected a 1280 x 720 screenshot, found {width} x {height}")
    x0, y0, x1, y1 = box
    cut = []
    for y in range(y0, y1):
        line = bytearray()
        for x in range(x0, x1):
            line += bytes(rows[y][x * channels:x * channels + 3]) * scale
        cut += [line] * scale
    write_png(out, (x1 - x0) * scale, (y1 - y0) * scale, cut)


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--shot":
        out = pathlib.Path(sys.argv[3]) if len(sys.argv) > 3 else ROOT / "docs" / "images" / "map-in-game.png"
        cut_map(sys.argv[2], out)
        return
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "docs" / "images" / "map-axes.svg"
    out.write_text(draw(json.loads(MAP.read_text())))


if __name__ == "__main__":
    main()
