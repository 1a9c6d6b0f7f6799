"""A level scene's common parts, shared by the level generators: instances of the shared prefabs
(scene_parts/shared_prefabs.py: the manager, the camera rig, the HUD with its controls, pause
canvas and menu, the crosshair, the player with its revive template and both sides' shots,
guards with eyes) and the level's own walls, floor and exit.

    scene = level_scene(level_objects, guards, start=(x, 1.02, z), extra=[...])

`level_objects` go under "Level" (walls, floor, the end section "Level/Exit"), `guards` under
"Enemies". The prefabs refer to scene paths, so a level keeps these names.
"""
import guards
from scene_parts.ui_kit import compact  # noqa: F401  (the generators write with it)
import level_parts
from scene_parts import shared_prefabs as shared
from scene_parts.shared_prefabs import instance

def box(name, pos, scale, material, tag=None, collider=True, shadows=True):
    o={"name":name,"position":pos,"scale":scale,"components":[{"type":"MeshRenderer","fields":{"shape":1,"material":material,"castShadows":shadows}}]}
    if collider: o["components"].append({"type":"BoxCollider"})
    if tag: o["tag"]=tag
    return o
def wall(name, x, z, sx, sz, h=2.4): return box(name,[x,h/2,z],[sx,h,sz],"Wall","Finish")

def guard(name, pos, yaw, weapon=0, idle=0, patrol=None):
    """A placed guard under "Enemies": an instance of the shared guard of its weapon."""
    return shared.guard_instance(name, pos, yaw, weapon, idle, patrol)


def blind_guard(name, pos, yaw, weapon=0, idle=0):
    """A guard without eyes, for scripted checks in which only noise moves guards. Not a shared
    prefab: the shared guards all see."""
    return guards.guard(name, pos, yaw, weapon, idle, parent_path="Enemies")


def exit_to(next_scene, pos):
    """The end section "Exit": hidden until the last guard falls, then an exit to `next_scene`."""
    return level_parts.end_section([level_parts.exit_trigger(next_scene, pos)], name="Exit")

def exit_pad(pos):
    return {"name":"Exit","active":False,"position":pos,"scale":[3,0.1,3],"components":[{"type":"MeshRenderer","fields":{"shape":1,"material":"Exit","castShadows":False}}]}
def floor(size=80):
    return {"name":"Floor","scale":[size,0.2,size],"position":[0,-0.1,0],"components":[{"type":"MeshRenderer","fields":{"shape":1,"material":"Floor","castShadows":False}},{"type":"BoxCollider"}]}
LEVEL_MATERIALS = {"Floor": {"color": [0.55, 0.57, 0.52, 1]}, "Wall": {"color": [0.35, 0.37, 0.42, 1]},
                   "Crate": {"color": [0.55, 0.4, 0.25, 1]}, "Exit": {"color": [0.3, 0.9, 0.4, 0.6]}}


def level_scene(level, level_guards, start, extra=(), templates=(), settings=None, materials=None):
    scene = {
        "materials": dict(materials if materials is not None else LEVEL_MATERIALS),
        "templates": [instance("Player"), *templates],
        "objects": [
            instance("GameManager"),
            instance("CameraRig", position=[start[0], 0, start[2]]),
            {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light", "fields": {"intensity": 1.1}}]},
            {"name": "Level", "children": level},
            instance("Crosshair"),
            {"name": "Respawn", "tag": "Respawn", "position": list(start)},
            {"name": "Enemies", "children": level_guards}, *extra,
            # After every placed collider: a guard's cone takes the colour written for the last
            # collider near it, in creation order, so the player's must come last to turn it red.
            instance("Player", position=list(start)),
            instance("Hud"),
            instance("HudControls"),
            instance("HudMenu"),
            instance("HudNewMenu"),
        ]}
    if settings:
        scene = {"settings": settings, **scene}
    return scene
