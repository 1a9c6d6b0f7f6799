#!/usr/bin/env python3
"""Draws the browser build's icons into web/icons from the game's own icon drawing
(scripts/make_menu_sprites.py): the site's 192 and 512 pixel icons, a maskable 512 (the
picture inside the middle 72 %, which every launcher's mask keeps, on a full tile) and the
180 pixel icon iOS puts on a home screen (opaque: iOS rounds the corners itself and would
fill transparent ones with black). Rerun after a change to the icon; the files are committed.
"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

from make_menu_sprites import TILE, icon, icon_pixel, png  # noqa: E402

BACKGROUND = tuple(int(round(255 * v)) for v in TILE)


def on_full_tile(size, share):
    """The icon `share` of `size` wide, centred on a square of the tile's colour, no alpha."""
    inner = int(round(size * share))
    offset = (size - inner) // 2
    pixel = icon_pixel(inner)

    def full(x, y):
        ix, iy = x - offset, y - offset
        if not (0 <= ix < inner and 0 <= iy < inner):
            return BACKGROUND + (255,)
        r, g, b, a = pixel(ix, iy)
        k = a / 255.0
        return tuple(int(round(c * k + bg * (1 - k))) for c, bg in zip((r, g, b), BACKGROUND)) + (255,)

    return png(size, size, full)


def main():
    folder = pathlib.Path(__file__).resolve().parent.parent / "web" / "icons"
    folder.mkdir(parents=True, exist_ok=True)
    for size in (192, 512):
        (folder / f"furtif-{size}.png").write_bytes(icon(size))
    (folder / "furtif-maskable-512.png").write_bytes(on_full_tile(512, 0.72))
    (folder / "apple-touch-icon.png").write_bytes(on_full_tile(180, 0.86))


if __name__ == "__main__":
    main()
