"""A guard's sight sensor and its view-cone material, as scene-file data.

    from scene_parts import sight
    component, materials = sight.guard_sight("Guard3")
    guard["components"].append(component)   # on the guard's own object (it carries NPC_Enemy)
    scene["materials"].update(materials)

Each guard gets a cone material of its own: the sensor writes the sight colour into its
material, so guards that shared one would all show the colour written last in the frame.

Things the level must respect for the cone to turn red:
- `hitTestMask` must hold the player's layer and the layers of walls that hide the player.
- The colour that stays is written for the LAST collider the 20-unit overlap returns, in
  creation order: the player's collider turns the cone red only when no collider made after it
  lies within 20 of the guard. Put the player object after walls, props and guards in the scene
  file (colliders created later at run time, such as shots, still win for their frames).
"""

# Layers as scene files name them (platform/LayerMask.h): a number 0..31 or a built-in name.
DEFAULT_LAYER = "Default"

IDLE_COLOR = [0.25, 0.85, 0.35, 0.35]    # green-ish, see-through: the floor shows under it
ATTACK_COLOR = [1.0, 0.15, 0.1, 0.45]    # red while the player is seen
QUALITY = 100                            # quads in the fan (0..1000)
FOV_HEIGHT = 0.1                         # the cone's height above the guard's position
EYE_HEIGHT = 2.0                         # where the sight ray starts above the guard


def cone_material_name(guard_name):
    """The name of a guard's own cone material."""
    return "Cone_" + guard_name


def cone_material(color=IDLE_COLOR):
    """A cone material definition for the scene's "materials" section."""
    return {"color": list(color)}


def sight_sensor(material_name, hit_test_layers=(DEFAULT_LAYER,), npc_base=None,
                 idle_color=IDLE_COLOR, attack_color=ATTACK_COLOR, quality=QUALITY,
                 fov_height=FOV_HEIGHT, eye_height=EYE_HEIGHT):
    """The NPCSensor_Sight component. `npc_base` is the path of the guard's object when the
    sensor sits on another object (a child); on the guard's own object leave it None."""
    if not 0 <= quality <= 1000:
        raise ValueError("quality is a number of quads from 0 to 1000, not %r" % (quality,))
    fields = {
        "height": eye_height,
        "hitTestMask": list(hit_test_layers),
        "idleColor": list(idle_color),
        "attackColor": list(attack_color),
        "material": material_name,
        "quality": quality,
        "FoVHeight": fov_height,
    }
    if npc_base is not None:
        fields["npcBase"] = npc_base
    return {"type": "NPCSensor_Sight", "fields": fields}


def guard_sight(guard_name, hit_test_layers=(DEFAULT_LAYER,), **options):
    """The sensor component for the guard object `guard_name` and the materials it needs:
    (component, {material name: definition})."""
    name = cone_material_name(guard_name)
    return sight_sensor(name, hit_test_layers, **options), {name: cone_material()}
