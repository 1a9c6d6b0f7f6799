"""Scene-object builders for level scenery: the exit that ends a level, the arena spawner with the
guard it sends, and decorations that move (docs/levels.md, docs/scene-format.md).

Every function returns plain dicts in the scene-file format, ready to be put in a scene's
"objects" or "templates" list. Object references are scene paths, so builders that refer to their
own children take the path of the parent they will be placed under (`parent=""` for a root
object). Materials used here are in MATERIALS; merge them into the scene's "materials".

Bad arguments raise ValueError naming the argument, before any file is written.
"""

import json
import math
import numbers

try:
    from . import guards
except ImportError:  # run as a script, or with scene_parts/ on the path
    import guards

EASINGS = range(0, 33)   # the tween service's easing values
LOOP_KINDS = {"none": 0, "loop": 1, "pingpong": 2}
SHAPES = {"box": 1, "sphere": 2, "capsule": 3, "cylinder": 4, "plane": 5}
IGNORE_RAYCAST_LAYER = 2

MATERIALS = {
    "Exit": {"color": [0.3, 0.9, 0.4, 0.6]},
    "Guard": {"color": [0.8, 0.2, 0.2, 1]},
    "Fan": {"color": [0.6, 0.62, 0.66, 1]},
    "Beacon": {"color": [0.9, 0.25, 0.1, 1]},
    "Crate": {"color": [0.62, 0.45, 0.25, 1]},
    "Door": {"color": [0.4, 0.3, 0.2, 1]},
}


# ---- checks ---------------------------------------------------------------------------------

def _vector(name, value, size):
    if (not isinstance(value, (list, tuple)) or len(value) != size
            or not all(isinstance(v, numbers.Real) and not isinstance(v, bool) and math.isfinite(v) for v in value)):
        raise ValueError(f"{name}: expected {size} finite numbers, got {value!r}")
    return [float(v) for v in value]


def _number(name, value, low=None, high=None):
    if not isinstance(value, numbers.Real) or isinstance(value, bool) or not math.isfinite(value):
        raise ValueError(f"{name}: expected a finite number, got {value!r}")
    if (low is not None and value < low) or (high is not None and value > high):
        raise ValueError(f"{name}: {value} is outside {low}..{high}")
    return float(value)


def _name(name, value):
    if not isinstance(value, str) or not value or "/" in value:
        raise ValueError(f"{name}: expected a non-empty object name without '/', got {value!r}")
    return value


def _easing(value):
    if isinstance(value, bool) or value not in EASINGS:
        raise ValueError(f"easetype: expected an easing value 0..32, got {value!r}")
    return value


def _path(parent, name):
    return f"{parent}/{name}" if parent else name


# ---- building blocks ------------------------------------------------------------------------

def mesh(shape, material, cast_shadows=True):
    if shape not in SHAPES:
        raise ValueError(f"shape: expected one of {', '.join(SHAPES)}, got {shape!r}")
    if material not in MATERIALS:
        raise ValueError(f"material: {material!r} is not in MATERIALS")
    fields = {"shape": SHAPES[shape], "material": material}
    if not cast_shadows:
        fields["castShadows"] = False
    return {"type": "MeshRenderer", "fields": fields}


def box_collider(size, trigger=False):
    fields = {"size": _vector("size", size, 3)}
    if trigger:
        fields["isTrigger"] = True
    return {"type": "BoxCollider", "fields": fields}


def game_object(name, position=(0, 0, 0), components=(), children=(), rotation=None, scale=None,
                tag=None, active=True, layer=0):
    obj = {"name": _name("name", name)}
    if tag:
        obj["tag"] = tag
    if layer:
        if isinstance(layer, bool) or layer not in range(32):
            raise ValueError(f"layer: expected 0..31, got {layer!r}")
        obj["layer"] = layer
    if not active:
        obj["active"] = False
    obj["position"] = _vector("position", position, 3)
    if rotation is not None:
        obj["rotation"] = _vector("rotation", rotation, 3)
    if scale is not None:
        obj["scale"] = _vector("scale", scale, 3)
    if components:
        obj["components"] = list(components)
    if children:
        obj["children"] = list(children)
    return obj


# ---- level exit -----------------------------------------------------------------------------

def exit_trigger(scene_name, position, size=(3, 2, 3), name="Exit"):
    """The exit of a level: a green pad and, over it, a trigger volume whose Trigger_LoadScene
    loads `scene_name` when the player walks in (and raises "Niveau" to the number the name ends
    in: "Niveau" + n). Put it in the level's end section so it appears with the last kill."""
    if not isinstance(scene_name, str) or not scene_name:
        raise ValueError(f"scene_name: expected the name of a scene of the build list, got {scene_name!r}")
    size = _vector("size", size, 3)
    if min(size) <= 0:
        raise ValueError(f"size: every side must be positive, got {size}")
    pad = game_object("Pad", (0, 0.05, 0), [mesh("box", "Exit", cast_shadows=False)], scale=(size[0], 0.1, size[2]))
    # On the layer ray casts skip, so sight lines and shots pass through the volume.
    volume = game_object("Volume", (0, size[1] / 2, 0), [
        box_collider(size, trigger=True),
        {"type": "Trigger_LoadScene", "fields": {"sceneName": scene_name}},
    ], layer=IGNORE_RAYCAST_LAYER)
    return game_object(name, position, children=[pad, volume])


def end_section(children, name="EndSection"):
    """The part of a level that the manager shows once no guard is left (GameManager.endSection):
    inactive until then."""
    return game_object(name, children=children, active=False)


# ---- arena ----------------------------------------------------------------------------------

def arena_guard_template(name="Guard", weapon="rifle"):
    """The guard a spawner copies: the shared guard (scene_parts/guards.py) as a template. Its
    idle state is left as "roamer"; the spawner makes every copy attack. Scenes that use it also
    need guards.enemy_projectile_template() for the rifle and shotgun."""
    return guards.guard(_name("name", name), [0, 0], 0, weapon, "roamer")


def arena_spawner(spawn_position, spawn_yaw=0.0, enemy_template="Guard", name="Arena", parent=""):
    """A spawner that sends a copy of `enemy_template`, attacking, every 5 s from its spawn point
    (a child "Spawn1" at `spawn_position`, [x, z] on the floor or [x, y, z] where the guard's
    origin goes, facing `spawn_yaw` degrees). Each spawner has one spawn point; an arena with
    several points has several spawners, each adding one guard per 5 s."""
    name = _name("name", name)
    if isinstance(spawn_position, (list, tuple)) and len(spawn_position) == 2:
        spawn_position = (spawn_position[0], guards.GUARD_HEIGHT / 2, spawn_position[1])
    spawn = game_object("Spawn1", _vector("spawn_position", spawn_position, 3),
                        rotation=(0, _number("spawn_yaw", spawn_yaw), 0))
    return game_object(name, components=[{"type": "GestionsArene", "fields": {
        "Spawn1": _path(_path(parent, name), "Spawn1"),
        "Enemy": {"template": _name("enemy_template", enemy_template)},
    }}], children=[spawn])


def reset_key(name="Reset"):
    """Key "r" goes back to the menu (scene 0)."""
    return game_object(name, components=[{"type": "ResetDemo"}])


# ---- decorations ----------------------------------------------------------------------------

def rotating_fan(position, name="Fan", seconds_per_turn=1.0, clockwise=True, easetype=21):
    """A fan lying flat that spins for ever about its own z axis (Anim_Rotate): the object is
    tilted so that z points up, and the blades are a child. A positive turn about an axis that
    points up is clockwise seen from above (and on the level camera's screen)."""
    seconds = _number("seconds_per_turn", seconds_per_turn, 0.01)
    blades = game_object("Blades", (0, 0, 0), [mesh("box", "Fan")], scale=(3, 0.25, 0.1))
    return game_object(name, position, [{"type": "Anim_Rotate", "fields": {
        "rotateLoopTime": seconds, "rotateLeft": bool(clockwise), "easetype": _easing(easetype), "addValue": 360,
    }}], [blades], rotation=(-90, 0, 0))


def pulsing_beacon(position, name="Beacon", color=(1, 1, 0.6, 1), seconds=1.0, pause=0.0, easetype=14):
    """A lamp whose colour goes to `color` and back for ever (Anim_ColorTo), waiting `pause`
    seconds before every pass. Lights are directional here: a Light under it would tint the whole
    scene, so the lamp is a coloured mesh."""
    return game_object(name, position, [mesh("sphere", "Beacon", cast_shadows=False), {"type": "Anim_ColorTo", "fields": {
        "targetColor": _vector("color", color, 4), "time": _number("seconds", seconds, 0.01),
        "delay": _number("pause", pause, 0), "easetype": _easing(easetype), "looptype": LOOP_KINDS["pingpong"],
    }}], scale=(0.6, 0.6, 0.6))


def floating_crate(position, name="Crate", height=0.5, seconds=2.0, easetype=14):
    """A crate that floats `height` units up and back down, `seconds` each way (Anim_Levitate)."""
    return game_object(name, position, [mesh("box", "Crate"), {"type": "Anim_Levitate", "fields": {
        "time": [0, _number("seconds", seconds, 0.01)], "direction": [0, _number("height", height)],
        "easetype": _easing(easetype), "isLocal": False,
    }}])


def swinging_door(position, name="Door", open_yaw=90.0, seconds=1.5, easetype=14):
    """A door leaf that swings to `open_yaw` degrees and back for ever (Anim_RotateLoop). The
    hinge is the object; the leaf is a child offset along x."""
    leaf = game_object("Leaf", (1, 1, 0), [mesh("box", "Door")], scale=(2, 2, 0.15))
    return game_object(name, position, [{"type": "Anim_RotateLoop", "fields": {
        "time": _number("seconds", seconds, 0.01), "angles": [0, _number("open_yaw", open_yaw), 0],
        "easetype": _easing(easetype),
    }}], [leaf])


def breathing_pillar(position, name="Pillar", swell=(1.3, 1.3), seconds=1.0, easetype=14):
    """A pillar whose x and y scale swell to `swell` and back for ever (Anim_Scale); its z scale
    goes to 1, so give it a z scale of 1."""
    return game_object(name, position, [mesh("cylinder", "Beacon"), {"type": "Anim_Scale", "fields": {
        "time": [_number("seconds", seconds, 0.01), 0], "scale": _vector("swell", swell, 2),
        "easetype": _easing(easetype),
    }}])


# ---- output ---------------------------------------------------------------------------------

def to_json(value, indent=0, width=110):
    """Scene JSON that keeps anything short on one line (vectors, small components)."""
    flat = json.dumps(value, ensure_ascii=False)
    if len(flat) + indent <= width or not isinstance(value, (dict, list)) or not value:
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, dict):
        items = [f"{pad}{json.dumps(k, ensure_ascii=False)}: {to_json(v, indent + 2, width)}" for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    return "[\n" + ",\n".join(pad + to_json(v, indent + 2, width) for v in value) + "\n" + " " * indent + "]"


# ---- sample ---------------------------------------------------------------------------------

def sample_scene(next_scene="Niveau2"):
    """One of every part in a small scene: the test fixture tests/fixtures/scenes/level_parts.json
    (regenerate it with `python3 scripts/scene_parts/level_parts.py OUTPUT` after a change here)."""
    return {
        "materials": MATERIALS,
        "templates": [arena_guard_template(), guards.enemy_projectile_template()],
        "objects": [
            {"name": "Manager", "components": [{"type": "GameManager", "fields": {"endSection": "EndSection"}}]},
            end_section([exit_trigger(next_scene, (4, 0, 0), size=(2, 2, 2))]),
            arena_spawner((-6, 6), spawn_yaw=90),
            reset_key(),
            game_object("Scenery", children=[
                rotating_fan((-4, 2, -4)),
                pulsing_beacon((4, 2, -4), pause=0.5),
                floating_crate((-4, 0.5, 4)),
                swinging_door((4, 0, 8)),
                breathing_pillar((8, 1, 8)),
            ]),
        ],
    }


if __name__ == "__main__":
    import sys

    if len(sys.argv) != 2:
        sys.exit("usage: level_parts.py OUTPUT.json  (writes the sample scene)")
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        out.write(to_json(sample_scene()) + "\n")
