#!/usr/bin/env python3
"""Writes the Tiled project of the game's maps from its map vocabulary, so that Tiled's editor
shows each object's fields with their kinds and choices:

    assets/levels/furtif.tiled-project   the enums (weapons, idle states, props, themes, scenes),
                                         the commands "Jouer dans Furtif" and "Vérifier"
    assets/levels/objecttypes.xml        each object class with its properties and defaults

    python3 scripts/make_tiled_project.py           # write them
    python3 scripts/make_tiled_project.py --check   # say whether the committed files are these

The vocabulary (assets/levels/vocabulary.json) is the source: the game reads it, and this script
derives what Tiled needs from it. Tiled 1.8 reads both files; later versions turn the object types
into classes when they open the project.
"""
import json
import pathlib
import sys
from xml.sax.saxutils import quoteattr

ROOT = pathlib.Path(__file__).resolve().parent.parent
ASSETS = ROOT / "assets"
LEVELS = ASSETS / "levels"
BUILT_IN = {"string", "int", "float", "bool", "color", "object", "file"}
# How a map names a scene: one of the build list's, chosen from a list.
SCENE_ENUM = "Scene"


def palette_value(palette, text):
    value = palette
    for key in text[len("palette:"):].split("."):
        value = value[key]
    return value


def enums_of(vocabulary, palette, scenes):
    enums = {}
    for name, choices in vocabulary.get("enums", {}).items():
        if isinstance(choices, str) and choices.startswith("palette:"):
            choices = palette_value(palette, choices)
        enums[name] = sorted(choices) if isinstance(choices, dict) else [c["value"] for c in choices]
    enums[SCENE_ENUM] = [scene["name"] for scene in scenes["scenes"]]
    return enums


def project(enums):
    types = [{"id": i + 1, "name": name, "storageType": "string", "type": "enum", "values": values,
              "valuesAsFlags": False} for i, (name, values) in enumerate(sorted(enums.items()))]
    command = {"enabled": True, "saveBeforeExecute": True, "showOutput": True, "workingDirectory": "%mappath"}
    return {
        "automappingRulesFile": "",
        "commands": [
            dict(command, name="Jouer dans Furtif", command="furtif", arguments="play --scene %mapfile",
                 shortcut="F5"),
            dict(command, name="Vérifier", command="furtif", arguments="check %mapfile", shortcut="F6"),
        ],
        "extensionsPath": "extensions",
        "folders": ["."],
        "objectTypesFile": "objecttypes.xml",
        "propertyTypes": types,
    }


def tiled_type(rule, enums):
    kind = rule["type"]
    if kind == "scene":
        return "string", SCENE_ENUM
    if kind in BUILT_IN:
        return kind, None
    if kind not in enums:
        raise SystemExit(f"vocabulary: property type {kind!r} is neither Tiled's nor an enum")
    return "string", kind


def default_of(rule, kind, propertytype, enums):
    value = rule.get("default")
    if isinstance(value, str) and "{" in value:
        return None  # worked out by the game from another property
    if value is None:
        if propertytype:
            return ""
        return {"int": 0, "float": 0, "bool": False, "object": 0}.get(kind, "")
    return value


def text_of(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    return str(value)


def object_types(vocabulary, enums):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<objecttypes>"]
    for name, rule in sorted(vocabulary["classes"].items()):
        properties = rule.get("properties", {})
        colour = rule.get("editorColor", "#ffa0a0a4")
        if not properties:
            lines.append(f" <objecttype name={quoteattr(name)} color={quoteattr(colour)}/>")
            continue
        lines.append(f" <objecttype name={quoteattr(name)} color={quoteattr(colour)}>")
        for key, prop in properties.items():
            kind, propertytype = tiled_type(prop, enums)
            default = default_of(prop, kind, propertytype, enums)
            attributes = f"name={quoteattr(key)} type={quoteattr(kind)}"
            if propertytype:
                attributes += f" propertytype={quoteattr(propertytype)}"
            if default is not None:
                attributes += f" default={quoteattr(text_of(default))}"
            lines.append(f"  <property {attributes}/>")
        lines.append(" </objecttype>")
    lines.append("</objecttypes>")
    return "\n".join(lines) + "\n"


def outputs():
    vocabulary = json.loads((LEVELS / "vocabulary.json").read_text(encoding="utf-8"))
    palette = json.loads((ASSETS / vocabulary["palette"]).read_text(encoding="utf-8"))
    scenes = json.loads((ASSETS / "scenes.json").read_text(encoding="utf-8"))
    enums = enums_of(vocabulary, palette, scenes)
    return {
        LEVELS / "furtif.tiled-project": json.dumps(project(enums), indent=4, ensure_ascii=False) + "\n",
        LEVELS / "objecttypes.xml": object_types(vocabulary, enums),
    }


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for path, text in outputs().items():
        if check:
            if not path.exists() or path.read_text(encoding="utf-8") != text:
                stale.append(path.relative_to(ROOT))
        else:
            path.write_text(text, encoding="utf-8")
    if stale:
        print("differ from assets/levels/vocabulary.json: " + ", ".join(map(str, stale)) +
              "; run python3 scripts/make_tiled_project.py")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
