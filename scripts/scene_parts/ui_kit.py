"""UI building blocks in the scene format: rect transforms, images, texts, buttons, panels.

Centred elements are placed through their object's "position", so their world position is
right even while their panel is still inactive (an inactive element lays itself out only when
it is first shown, and a resize before then keeps that place); corner-anchored elements use an
anchored position. A label's rectangle is the box its text needs, so neighbours can be checked
for overlaps on every screen; a panel laid out for a wide screen takes `shrink_to_fit` with the
box its children need, and shrinks on a phone held upright.
"""
import json
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent

# Colours of the menus (linear RGBA).
INK = [0.95, 0.96, 0.98, 1]
MUTED = [0.62, 0.66, 0.74, 1]
BACKDROP = [0.06, 0.07, 0.10, 1]
PANEL = [0.12, 0.14, 0.19, 1]
GREEN = [0.16, 0.62, 0.36, 1]
BLUE = [0.20, 0.44, 0.82, 1]
SLATE = [0.26, 0.29, 0.36, 1]
RED = [0.78, 0.22, 0.20, 1]
GOLD = [0.98, 0.78, 0.26, 1]
DIM = [0, 0, 0, 0.7]


def weapon_names():
    """The weapon names of the game's weapon table (player/PlayerWeaponType.h), in its order."""
    table = (ROOT / "player" / "PlayerWeaponType.h").read_text()
    return re.findall(r'\{PlayerWeaponType::\w+, \d+, "(\w+)"', table)


def rt(**fields):
    return {"type": "RectTransform", "fields": fields}


def stretch():
    return rt(anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[0, 0])


def shrink_to_fit(width, height):
    """Scales the stretched panel it goes on down until a width x height box fits the screen."""
    return {"type": "ShrinkToFit", "fields": {"content": [width, height]}}


def image(sprite=None, color=None, **fields):
    f = {"sprite": sprite}
    if color is not None:
        f["color"] = color
    f.update(fields)
    return {"type": "Image", "fields": f}


def text(value, size=28, color=None, **fields):
    f = {"text": value, "fontSize": size}
    if color is not None:
        f["color"] = color
    f.update(fields)
    return {"type": "Text", "fields": f}


def call(target, component, operation, arg=None):
    c = {"object": target, "component": component, "operation": operation}
    if arg is not None:
        c["arg"] = arg
    return c


def button_component(*calls):
    return {"type": "Button", "fields": {"onClick": list(calls)}}


def obj(name, components, children=None, active=True, position=None):
    o = {"name": name}
    if not active:
        o["active"] = False
    if position is not None:
        o["position"] = [position[0], position[1], 0]
    o["components"] = components
    if children:
        o["children"] = children
    return o


def label(name, value, x, y, width, height, size=28, color=None, **fields):
    return obj(name, [rt(sizeDelta=[width, height]), text(value, size, color, **fields)], position=(x, y))


def button(name, caption, x, y, width, height, color, calls, size=30, extra=None, sprite="menu_bouton"):
    """A tinted rounded button with its caption; `extra` adds components (a PanelToggle...)."""
    components = [rt(sizeDelta=[width, height]), image(sprite, color), button_component(*calls)] + (extra or [])
    caption_object = obj("Label", [stretch(), text(caption, size, INK)])
    return obj(name, components, [caption_object], position=(x, y))


def panel_box(name, width, height, x=0, y=0, color=PANEL):
    return obj(name, [rt(sizeDelta=[width, height]), image("menu_panneau", color)], position=(x, y))


def dialog(name, message, buttons, active=False, height=280):
    """A modal dialog: a dim layer over everything, a box, a message and its buttons."""
    children = [obj("Voile", [stretch(), image(None, DIM)]), panel_box("Boite", 620, height)]
    children.append(label("Message", message, 0, 50, 540, 120, 30, INK))
    children += buttons
    return obj(name, [stretch()], children, active=active)


def panel_toggle(panel):
    return {"type": "PanelToggle", "fields": {"panel": panel}}


def compact(x, ind=0):
    """JSON with short values on one line, as the committed scenes are written."""
    s = json.dumps(x, ensure_ascii=False)
    if len(s) + ind < 110:
        return s
    pad = " " * (ind + 2)
    if isinstance(x, dict):
        items = [pad + json.dumps(k, ensure_ascii=False) + ": " + compact(v, ind + 2) for k, v in x.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * ind + "}"
    if isinstance(x, list):
        return "[\n" + ",\n".join(pad + compact(v, ind + 2) for v in x) + "\n" + " " * ind + "]"
    return s


def write_scene(relative, scene, check=False):
    """Writes the scene file; with `check`, only says whether the committed file is what it would
    write."""
    path = ROOT / relative
    written = compact(scene) + "\n"
    if check:
        return path.is_file() and path.read_text(encoding="utf-8") == written
    path.write_text(written, encoding="utf-8")
    return True
