#!/usr/bin/env python3
"""Lays out scene and prefab files the one way they are committed, so a hand edit stays readable
and a diff shows only what changed (docs/scene-format.md, "Layout").

    python3 scripts/format_scenes.py [--check] [FILE ...]

Without files it takes every .json under assets/prefabs and assets/scenes. It rewrites each file
in the layout; with --check it writes nothing and lists the files that are not in it (exit 1).

The layout: two spaces of indentation; an object's keys in the order name, tag, layer, active,
position, rotation, scale, components, children (an instance starts with prefab and has its
fields before its children; a component is type, enabled, fields; a file is settings, materials,
templates, objects or object); keys it does not know keep the writer's order after those. A value
stands on one line when it fits in 100 columns, except an object with children, which opens so
its tree shows; vectors and colours (up to four numbers) always stand on one line.
"""
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
FOLDERS = ("assets/prefabs", "assets/scenes")
WIDTH = 100
INDENT = "  "

FILE_KEYS = ("settings", "materials", "templates", "objects", "object")
OBJECT_KEYS = ("prefab", "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "fields",
               "children")
COMPONENT_KEYS = ("type", "enabled", "fields")
MATERIAL_KEYS = ("color", "topColor")


class LayoutError(Exception):
    pass


def ordered(mapping, keys):
    """The mapping with `keys` first, in that order, then the others as they were."""
    first = [(k, mapping[k]) for k in keys if k in mapping]
    rest = [(k, v) for k, v in mapping.items() if k not in keys]
    return dict(first + rest)


def arrange_object(entry):
    if not isinstance(entry, dict):
        return entry
    entry = ordered(entry, OBJECT_KEYS)
    if isinstance(entry.get("components"), list):
        entry["components"] = [ordered(c, COMPONENT_KEYS) if isinstance(c, dict) else c for c in entry["components"]]
    if isinstance(entry.get("children"), list):
        entry["children"] = [arrange_object(child) for child in entry["children"]]
    return entry


def arrange_file(document):
    """The document with every key in its place; values are left as they are."""
    if not isinstance(document, dict):
        raise LayoutError("the file is not a JSON object")
    document = ordered(document, FILE_KEYS)
    if isinstance(document.get("materials"), dict):
        document["materials"] = {name: ordered(m, MATERIAL_KEYS) if isinstance(m, dict) else m
                                 for name, m in document["materials"].items()}
    for key in ("templates", "objects"):
        if isinstance(document.get(key), list):
            document[key] = [arrange_object(entry) for entry in document[key]]
    if "object" in document:
        document["object"] = arrange_object(document["object"])
    return document


def one_line(value):
    return json.dumps(value, ensure_ascii=False)


def is_vector(value):
    return (isinstance(value, list) and len(value) <= 4
            and all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in value))


def opens(value):
    """Whether the value is written over several lines whatever its length."""
    return isinstance(value, dict) and bool(value.get("children"))


def layout(value, depth, lead):
    """The value's text at `depth`; `lead` is the width already taken on its first line (the key)
    and what follows it (the comma)."""
    text = one_line(value)
    if not isinstance(value, (dict, list)) or is_vector(value) or not value:
        return text
    if not opens(value) and len(INDENT) * depth + lead + len(text) <= WIDTH:
        return text
    pad = INDENT * (depth + 1)
    if isinstance(value, dict):
        items = []
        for key, item in value.items():
            name = one_line(key) + ": "
            items.append(pad + name + layout(item, depth + 1, len(name) + 1))
        return "{\n" + ",\n".join(items) + "\n" + INDENT * depth + "}"
    return "[\n" + ",\n".join(pad + layout(item, depth + 1, 1) for item in value) + "\n" + INDENT * depth + "]"


def refuse_duplicates(pairs):
    keys = [k for k, _ in pairs]
    for k in keys:
        if keys.count(k) > 1:
            raise LayoutError(f"the key '{k}' is written twice in one object")
    return dict(pairs)


def refuse_constant(name):
    raise LayoutError(f"'{name}' is not a JSON number")


def canonical(text):
    """The file's text in the layout; LayoutError names the fault."""
    try:
        document = json.loads(text, object_pairs_hook=refuse_duplicates, parse_constant=refuse_constant)
    except json.JSONDecodeError as e:
        raise LayoutError(f"line {e.lineno}, column {e.colno}: {e.msg}") from None
    return layout(arrange_file(document), 0, 0) + "\n"


def default_files():
    return sorted(p for folder in FOLDERS for p in (ROOT / folder).glob("*.json"))


def main(argv):
    check = "--check" in argv
    files = [pathlib.Path(a) for a in argv if a != "--check"] or default_files()
    status = 0
    for path in files:
        try:
            text = path.read_text(encoding="utf-8")
            wanted = canonical(text)
        except (OSError, UnicodeDecodeError, LayoutError) as e:
            print(f"'{path}': {e}", file=sys.stderr)
            status = 2
            continue
        if text == wanted:
            continue
        if check:
            print(f"'{path}' is not in the committed layout: run python3 scripts/format_scenes.py {path}",
                  file=sys.stderr)
            status = max(status, 1)
        else:
            path.write_text(wanted, encoding="utf-8")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
