#!/usr/bin/env python3
"""Writes assets/scenes/Arene.json: the arena level. A walled floor, two spawners that each send
an attacking guard every 5 s, the reset key and some moving scenery, with the player, HUD,
manager and camera of every level (scene_parts/level_scene.py). Rerun after changing it; the
scene file is committed.

    python3 scripts/make_arena_scene.py [OUTPUT]
"""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "scene_parts"))
import level_parts as parts  # noqa: E402
from level_scene import LEVEL_MATERIALS, compact, exit_pad, floor, level_scene, wall  # noqa: E402
from scene_parts.shared_prefabs import guard_instance  # noqa: E402

HALF = 14        # the floor runs from -HALF to HALF on x and z
WALL_HEIGHT = 2.0
WALL_THICKNESS = 0.5

START = (-8, 1.02, 0)


def walls():
    span = 2 * HALF + WALL_THICKNESS
    return [
        floor(60),
        wall("North", HALF, 0, WALL_THICKNESS, span), wall("South", -HALF, 0, WALL_THICKNESS, span),
        wall("East", 0, -HALF, span, WALL_THICKNESS), wall("West", 0, HALF, span, WALL_THICKNESS),
        wall("Block", 0, 0, 3, 3),
        # The manager's end section: in an arena it only shows while no guard is left.
        exit_pad([HALF - 3, 0.05, 0]),
    ]


def scenery():
    return [
        parts.rotating_fan((-10, 2.2, -10)),
        parts.pulsing_beacon((10, 2.4, -10), color=(1, 0.9, 0.3, 1), seconds=0.8, pause=0.4),
        parts.floating_crate((-10, 0.6, 10), height=0.6, seconds=1.5),
        parts.swinging_door((6, 0, 12)),
        parts.breathing_pillar((10, 1, 10)),
    ]


def arena_guard():
    """The guard the spawners copy: the shared rifle guard as a template named "Guard", roaming
    (the spawner makes every copy attack)."""
    return guard_instance("Guard", [0, 0], 0, "rifle", "roamer")


def scene():
    template = arena_guard()
    extra = [
        parts.game_object("Spawners", children=[
            parts.arena_spawner((HALF - 2, HALF - 2), spawn_yaw=225, name="NorthWest", parent="Spawners"),
            parts.arena_spawner((-HALF + 2, -HALF + 2), spawn_yaw=45, name="SouthEast", parent="Spawners"),
        ]),
        parts.game_object("Scenery", children=scenery()),
        parts.reset_key(),
    ]
    materials = {**LEVEL_MATERIALS, **{k: v for k, v in parts.MATERIALS.items() if k != "Guard"}}
    return level_scene(walls(), [], START, extra, templates=[template],
                       settings={"navigation": {"agentRadius": 0.4}}, materials=materials)


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "assets/scenes/Arene.json"
    out.write_text(compact(scene()) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
