#!/usr/bin/env python3
"""Writes assets/scenes/Arene.json: the arena level. A walled floor, two spawners that each send
an attacking guard every 5 s, the camera rig, the level manager, the reset key and some moving
scenery. The player (and the HUD) come from the shared level parts and are added when those
exist. Rerun after changing it; the scene file is committed.

    python3 scripts/make_arena_scene.py [OUTPUT]
"""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "scene_parts"))
import level_parts as parts  # noqa: E402

HALF = 14        # the floor runs from -HALF to HALF on x and z
WALL_HEIGHT = 2.0
WALL_THICKNESS = 0.5

MATERIALS = {
    "Floor": {"color": [0.5, 0.52, 0.47, 1]},
    "Wall": {"color": [0.35, 0.37, 0.42, 1]},
    **parts.MATERIALS,
}


def static_box(name, position, size, material):
    """A wall or floor: a box mesh scaled to `size` with a collider of the same size."""
    renderer = {"type": "MeshRenderer", "fields": {"shape": parts.SHAPES["box"], "material": material}}
    return parts.game_object(name, position, [renderer, parts.box_collider([1, 1, 1])], scale=size)


def walls():
    span = 2 * HALF + WALL_THICKNESS
    y = WALL_HEIGHT / 2
    return [
        static_box("North", (HALF, y, 0), (WALL_THICKNESS, WALL_HEIGHT, span), "Wall"),
        static_box("South", (-HALF, y, 0), (WALL_THICKNESS, WALL_HEIGHT, span), "Wall"),
        static_box("East", (0, y, -HALF), (span, WALL_HEIGHT, WALL_THICKNESS), "Wall"),
        static_box("West", (0, y, HALF), (span, WALL_HEIGHT, WALL_THICKNESS), "Wall"),
        static_box("Block", (0, 1, 0), (3, 2, 3), "Wall"),
    ]


def scenery():
    return [
        parts.rotating_fan((-10, 2.2, -10)),
        parts.pulsing_beacon((10, 2.4, -10), color=(1, 0.9, 0.3, 1), seconds=0.8, pause=0.4),
        parts.floating_crate((-10, 0.6, 10), height=0.6, seconds=1.5),
        parts.swinging_door((6, 0, 12)),
        parts.breathing_pillar((10, 1, 10)),
    ]


def scene():
    return {
        "settings": {"navigation": {"agentRadius": 0.4}},
        "materials": MATERIALS,
        "templates": [parts.arena_guard_template("Guard", weapon="rifle"), parts.guards.enemy_projectile_template()],
        "objects": [
            {"name": "Manager", "components": [{"type": "GameManager", "fields": {"NPCs": "Enemies"}}]},
            {"name": "CameraRig", "components": [{"type": "GameCamera", "fields": {"targetCamera": "CameraRig"}}],
             "children": [{"name": "Main Camera", "tag": "MainCamera", "position": [0, 24, 0], "rotation": [90, 90, 0],
                           "components": [{"type": "Camera", "fields": {"orthographicSize": 16}}]}]},
            {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light", "fields": {"intensity": 1.1}}]},
            parts.game_object("Level", children=[
                static_box("Floor", (0, -0.1, 0), (2 * HALF, 0.2, 2 * HALF), "Floor"),
                *walls(),
            ]),
            parts.game_object("Spawners", children=[
                parts.arena_spawner((HALF - 2, HALF - 2), spawn_yaw=225, name="NorthWest", parent="Spawners"),
                parts.arena_spawner((-HALF + 2, -HALF + 2), spawn_yaw=45, name="SouthEast", parent="Spawners"),
            ]),
            parts.game_object("Enemies"),
            parts.game_object("Scenery", children=scenery()),
            parts.reset_key(),
        ],
    }


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "assets/scenes/Arene.json"
    out.write_text(parts.to_json(scene()) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
