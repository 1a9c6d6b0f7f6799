"""Guards, their patrol chains and the enemy projectile, as scene-file objects.

A guard stands on the navigation mesh with its origin 1 above the floor (the centre of its
2-high capsule, the agent's base offset); its model child carries the animator the front end poses
("Speed", "WeaponChange", "WeaponType", "Attack", "Dead") and becomes the corpse; the weapon pivot
child is the blade or muzzle, 0.6 ahead at chest height. A kinematic body keeps the guard's
collider out of the navigation bake and lets shots report contacts with it.

References in scene files are paths from the scene root: give `parent_path` when the guard or the
chain sits under a parent object ("Enemies"). Inside a template leave it empty.
"""

WEAPONS = {"knife": 0, "rifle": 1, "shotgun": 2}
STATES = {"static": 0, "roamer": 1, "patrol": 2, "inspect": 3, "attack": 4}
PROJECTILE_TEMPLATE = "EnemyProjectile"
GUARD_HEIGHT = 2.0
GUARD_RADIUS = 0.5


def _path(parent_path, name):
    return f"{parent_path}/{name}" if parent_path else name


def _enum(table, value, what):
    if isinstance(value, int) and value in table.values():
        return value
    if value in table:
        return table[value]
    raise ValueError(f"unknown {what} {value!r}: expected one of {sorted(table)}")


def guard(name, position, yaw, weapon, idle_state, patrol_path=None, *, parent_path="",
          hit_test_layers=None, material="Guard"):
    """A guard at `position` ([x, z] on the floor, or [x, y, z] of its centre) turned `yaw` degrees.

    `weapon` is "knife", "rifle", "shotgun" or its number; `idle_state` "static", "roamer",
    "patrol" (or "inspect", "attack") or its number. `patrol_path` is the path of the chain's first
    NPC_PatrolNode object. `hit_test_layers` lists the layers of the guard's own rays (default
    layers when omitted).
    """
    x, y, z = (position[0], GUARD_HEIGHT / 2, position[1]) if len(position) == 2 else position
    me = _path(parent_path, name)
    fields = {
        "navMeshAgent": me,
        "npcAnimator": f"{me}/Model",
        "proyectileTemplate": {"template": PROJECTILE_TEMPLATE},
        "gunClip": "gunshot",
        "shotGunClip": "shotgun",
        "weaponType": _enum(WEAPONS, weapon, "weapon"),
        "idleState": _enum(STATES, idle_state, "idle state"),
        "weaponPivot": f"{me}/WeaponPivot",
        "patrolNode": patrol_path,
    }
    if hit_test_layers is not None:
        fields["hitTestLayer"] = list(hit_test_layers)
    return {
        "name": name,
        "tag": "Enemy",
        "position": [x, y, z],
        "rotation": [0, yaw, 0],
        "components": [
            {"type": "NavMeshAgent", "fields": {"speed": 7, "angularSpeed": 360, "acceleration": 40,
                                                "radius": GUARD_RADIUS, "height": GUARD_HEIGHT,
                                                "baseOffset": GUARD_HEIGHT / 2}},
            {"type": "Rigidbody", "fields": {"isKinematic": True, "useGravity": False}},
            {"type": "CapsuleCollider", "fields": {"radius": GUARD_RADIUS, "height": GUARD_HEIGHT}},
            {"type": "NPC_Enemy", "fields": fields},
        ],
        "children": [
            {"name": "Model", "components": [
                {"type": "MeshRenderer", "fields": {"shape": 3, "material": material}},
                {"type": "Animator", "fields": {"controller": "Guard"}}]},
            {"name": "WeaponPivot", "position": [0, 0.2, 0.6]},
        ],
    }


def enemy_projectile_template(speed=0.6, life_time=3.0):
    """The guards' shot: a kinematic trigger sphere of radius 0.15 that hurts the player
    (collisionTarget 0), on the layer the guards' rays ignore.

    `speed` is in world units per frame.
    """
    return {
        "name": PROJECTILE_TEMPLATE,
        "layer": 2,
        "components": [
            {"type": "Rigidbody", "fields": {"isKinematic": True, "useGravity": False}},
            {"type": "SphereCollider", "fields": {"radius": 0.5, "isTrigger": True}},
            {"type": "MeshRenderer", "fields": {"shape": 2}},
            {"type": "Proyectile_Simple", "fields": {"collisionTarget": 0, "lifeTime": life_time, "speed": speed}},
        ],
        "scale": [0.3, 0.3, 0.3],
    }


def patrol_chain(name, points, *, loop=False, parent_path="", height=0.0):
    """A parent object `name` with one NPC_PatrolNode child per point ([x, z] or [x, y, z]).

    The nodes are named `name`_0, `name`_1, ... and linked in order; with `loop` the last links
    back to the first. Returns (object, path of the first node) for guard(patrol_path=...).
    """
    if not points:
        raise ValueError(f"patrol chain {name!r} needs at least one point")
    chain = _path(parent_path, name)
    node_names = [f"{name}_{i}" for i in range(len(points))]
    nodes = []
    for i, point in enumerate(points):
        x, y, z = (point[0], height, point[1]) if len(point) == 2 else point
        if i + 1 < len(points):
            nxt = f"{chain}/{node_names[i + 1]}"
        else:
            nxt = f"{chain}/{node_names[0]}" if loop else None
        nodes.append({"name": node_names[i], "position": [x, y, z],
                      "components": [{"type": "NPC_PatrolNode", "fields": {"nextNode": nxt}}]})
    return {"name": name, "children": nodes}, f"{chain}/{node_names[0]}"
