"""The picture tools' colours, read from assets/palette.json, the one palette the game, the maps
and the tools share. Colours there are [red, green, blue, alpha] from 0 to 1; a group is an
object of named colours (its "about" is a note, not a colour).

    import palette
    knife = palette.group("sprites", "knife")
    knife.rgb("fuller")          # (120, 126, 138): bytes, for an opaque paint
"""
import functools
import json
import pathlib

FILE = pathlib.Path(__file__).resolve().parent.parent / "assets" / "palette.json"


class PaletteError(Exception):
    pass


@functools.lru_cache(maxsize=None)
def _load():
    try:
        return json.loads(FILE.read_text(encoding="utf-8"))
    except OSError as e:
        raise PaletteError(f"'{FILE}': cannot be read: {e.strerror}") from None
    except json.JSONDecodeError as e:
        raise PaletteError(f"'{FILE}': line {e.lineno}, column {e.colno}: {e.msg}") from None


class Group:
    """Named colours under one path of the palette."""

    def __init__(self, path, entries):
        self.path = path
        self.entries = entries

    def _fault(self, name, fault):
        return PaletteError(f"'{FILE}': {self.path}.{name}: {fault}")

    def floats(self, name):
        """(r, g, b, a) from 0 to 1."""
        if name not in self.entries:
            raise self._fault(name, "no such colour")
        value = self.entries[name]
        if (not isinstance(value, list) or len(value) != 4
                or not all(isinstance(v, (int, float)) and not isinstance(v, bool) and 0 <= v <= 1 for v in value)):
            raise self._fault(name, "a colour is [red, green, blue, alpha], four numbers from 0 to 1")
        return tuple(value)

    def opaque_floats(self, name):
        """(r, g, b) from 0 to 1 of a colour painted whole; its alpha must be 1."""
        *rgb, alpha = self.floats(name)
        if alpha != 1:
            raise self._fault(name, f"is painted opaque: its alpha must be 1, not {alpha}")
        return tuple(rgb)

    def rgb(self, name):
        """(r, g, b) bytes of an opaque colour."""
        return tuple(int(round(255 * v)) for v in self.opaque_floats(name))

    def rgba(self, name):
        """(r, g, b, a) bytes."""
        return tuple(int(round(255 * v)) for v in self.floats(name))

    def names(self):
        return [k for k in self.entries if k != "about"]


def group(*path):
    """The group at `path` ("sprites", "knife"); PaletteError names what is missing."""
    node = _load()
    for depth, key in enumerate(path):
        if not isinstance(node, dict) or key not in node:
            where = ".".join(path[:depth]) or "the top level"
            raise PaletteError(f"'{FILE}': {where}: no group '{key}'")
        node = node[key]
    if not isinstance(node, dict):
        raise PaletteError(f"'{FILE}': {'.'.join(path)}: a group is an object of named colours")
    return Group(".".join(path), node)
