"""The prefabs every level shares, as prefab-file dicts (docs/scene-format.md, "Prefabs"), and
the instances that use them. `scripts/make_prefabs.py` writes them to assets/prefabs/; the
level generators place instances:

    instance("Player", position=[x, 1.02, z])
    guard_instance("Guard3", [x, z], yaw, "rifle", "patrol", "Enemies/Ronde/Ronde_0")

Each piece is defined once, here; docs/levels.md lists which file holds what. Paths inside a
prefab are written from its root's name ("Guard/Model") and follow the instance's name; the
other paths are scene paths, so a level keeps the names "Manager", "HUD", "Controls",
"MenuNiveau", "Menu", "Level/Exit" and "Enemies" that these refer to.
"""
import guards
import sight
from scene_parts import menu_hud
from scene_parts.ui_kit import button_component, call, image, obj, rt, text

PREFAB_FOLDER = "prefabs"

# ---- The player and the shots ------------------------------------------------------------------

PLAYER_MATERIALS = {"Player": {"color": [0.2, 0.5, 0.9, 1]}}
SHOT_MATERIALS = {"Shot": {"color": [1, 0.92, 0.35, 1]}, "Rocket": {"color": [1, 0.45, 0.1, 1]},
                  "EnemyShot": {"color": [1, 0.25, 0.55, 1]}}


# The player faces its local +x (yaw 0 looks up the screen); its model is turned to match.
def player(name="Player", pos=(-14, 1.02, 0)):
    return {"name": name, "tag": "Player", "position": list(pos), "components": [
        {"type": "Rigidbody", "fields": {"useGravity": False, "freezeRotation": True}},
        {"type": "CapsuleCollider", "fields": {"radius": 0.45, "height": 2}},
        {"type": "PlayerBehavior", "fields": {"gunClip": "gunshot", "hitTestPivot": name + "/HitTestPivot",
                                              "gunPivot": name + "/GunPivot",
                                              "proyectileTemplate": {"template": "Bullet"},
                                              "proyectileBazooka": {"template": "Rocket"}, "animator": name + "/Model",
                                              "zoneHit": True, "JoystickNumber": 1}},
        {"type": "Footsteps", "fields": {"clip": "footstep"}},
        {"type": "NoiseRings"}],
        "children": [{"name": "Model", "rotation": [0, 90, 0], "components": [
                         {"type": "MeshRenderer", "fields": {"shape": 3, "material": "Player"}},
                         {"type": "Animator", "fields": {"controller": "Player"}}]},
                     {"name": "GunPivot", "position": [0.8, 0, 0]},
                     {"name": "HitTestPivot", "position": [0.3, 0, 0], "rotation": [0, 0, -90]}]}


# Shots: a kinematic body with a trigger sphere reports contacts without pushing anyone.
def shot(name, target, radius, look, speed=1.5):
    # On the layer ray casts skip: guards' eyes and the player's sweeps look through shots.
    return {"name": name, "layer": 2, "components": [
        {"type": "Rigidbody", "fields": {"isKinematic": True, "useGravity": False}},
        {"type": "SphereCollider", "fields": {"radius": radius, "isTrigger": True}},
        {"type": "Proyectile_Simple", "fields": {"collisionTarget": target, "speed": speed}}], "children": [look]}


def streak(material, width=0.13, length=0.7):
    return {"name": "Streak", "rotation": [90, 0, 0], "scale": [width, length, width],
            "components": [{"type": "MeshRenderer", "fields": {"shape": 3, "material": material, "castShadows": False}}]}


ROCKET_LOOK = {"name": "Warhead", "scale": [0.5, 0.5, 0.8], "components": [
    {"type": "MeshRenderer", "fields": {"shape": 2, "material": "Rocket", "castShadows": False}}]}


def projectile_templates():
    """The player's bullet and rocket (collisionTarget 1: guards) and the guards' shot (0: the player)."""
    return [shot("Bullet", 1, 0.2, streak("Shot")), shot("Rocket", 1, 0.45, ROCKET_LOOK),
            shot(guards.PROJECTILE_TEMPLATE, 0, 0.2, streak("EnemyShot", 0.15, 0.4), 0.6)]


# ---- Guards ------------------------------------------------------------------------------------

# Readable at a glance over every floor: warm red for the knife, amber for the rifle, violet for
# the shotgun.
GUARD_COLORS = {"knife": [0.85, 0.2, 0.2, 1], "rifle": [0.95, 0.62, 0.12, 1], "shotgun": [0.62, 0.3, 0.9, 1]}
GUARD_PREFABS = {"knife": "GuardKnife", "rifle": "GuardRifle", "shotgun": "GuardShotgun"}
GUARD_ROOT = "Guard"
CONE_IDLE = [0.3, 0.85, 0.4, 0.22]


def eyes_for(g, npc_base, material_name):
    """Adds a sight sensor on a child at floor level: the sight ray starts 2 up, under the walls'
    tops, and the cone lies on the floor; the cone's look for the display beside it. Returns the
    cone's material definition."""
    sensor = sight.sight_sensor(material_name, npc_base=npc_base, idle_color=CONE_IDLE)
    g["children"].append({"name": "Eyes", "position": [0, -guards.GUARD_HEIGHT / 2, 0],
                          "components": [sensor, {"type": "ConeLook"}]})
    return sight.cone_material()


# What the display shows of a guard: its mark ("?", "!") standing over it on the screen, and
# where it is heading while it inspects.
MARK = {"name": "Mark", "position": [0, 1.5, 0], "components": [
    {"type": "WorldText", "fields": {"pixelSize": 24, "screenOffset": [0, 34]}},
    {"type": "GuardMark"}]}


def readable_for(g):
    g["components"].append({"type": "LastKnownMarker"})
    g["children"].append(MARK)


def guard_prefab(weapon):
    """A guard with `weapon`, standing at its post ("static", no patrol) until an instance says
    otherwise. Each sensor draws its cone with its own copy of the cone material."""
    name = GUARD_PREFABS[weapon]
    g = guards.guard(GUARD_ROOT, [0, 0], 0, weapon, "static", material=name)
    next(c for c in g["components"] if c["type"] == "NPC_Enemy")["fields"]["alertClip"] = "alert"
    cone = sight.cone_material_name(name)
    materials = {name: {"color": GUARD_COLORS[weapon]}, cone: eyes_for(g, GUARD_ROOT, cone)}
    readable_for(g)
    return {"materials": materials, "templates": [instance("Projectiles")], "object": g}


def guard_instance(name, pos, yaw, weapon="knife", idle="static", patrol=None, **overrides):
    """A placed guard: `pos` is [x, z] on the floor; `patrol` the path of its first patrol node."""
    weapon = {0: "knife", 1: "rifle", 2: "shotgun"}.get(weapon, weapon)
    fields = {"idleState": guards.STATES[idle] if isinstance(idle, str) else idle}
    if patrol is not None:
        fields["patrolNode"] = patrol
    position = [pos[0], guards.GUARD_HEIGHT / 2, pos[1]] if len(pos) == 2 else list(pos)
    return instance(GUARD_PREFABS[weapon], name=name, position=position, rotation=[0, yaw, 0],
                    fields={"NPC_Enemy": fields}, **overrides)


# ---- The HUD -----------------------------------------------------------------------------------

WEAPONS = [("knife", "Knif", "couteau"), ("gun", "Gun", "gun"), ("mitraillette", "Mitraillette", "mitraillette"),
           ("ak47", "Ak47", "ak47"), ("shotgun", "Shutgun", "shotgun"), ("bazooka", "Bazooka", "bazooka"),
           ("silencieux", "Silencieux", "silencieux")]
PLAYER = ("Player", "PlayerBehavior")
TOP_LEFT = dict(anchorMin=[0, 1], anchorMax=[0, 1])


def button(op, arg=None, target=("Manager", "GameManager")):
    return button_component(call(target[0], target[1], op, arg))


# On a screen taller than 720 units (a phone held upright) the knob's resting place rises by
# KNOB_LIFT of the extra height, over the weapon row along the bottom.
KNOB_LIFT = 0.2
REFERENCE_HEIGHT = 720


def hud():
    """The game view's canvas: score, pause, weapon selector, attack button, revive offer."""
    bottom = dict(anchorMin=[0.5, 0], anchorMax=[0.5, 0])
    corner = dict(anchorMin=[1, 0], anchorMax=[1, 0])
    # The score's text starts 10 units in from the left edge and its box holds six digits; a
    # kill's pop scales it about the box's right end, 160 units in.
    score = dict(pivot=[1, 0.5], sizeDelta=[150, 60], **TOP_LEFT)
    children = [
        obj("ScoreBG", [rt(anchoredPosition=[162, -48], **score), text("0", 36, color=[0, 0, 0, 0.6], alignment=3)]),
        obj("Score", [rt(anchoredPosition=[160, -46], **score), text("0", 36, alignment=3)]),
        menu_hud.level_pause_button("Menu"),
        obj("Selectors", [rt(anchoredPosition=[0, 70], sizeDelta=[700, 100], **bottom)],
            [obj("Sel_" + w[0], [rt(anchoredPosition=[i * 100 - 300, 0], sizeDelta=[96, 96]), image("selecteur_" + w[2])],
                 active=(w[0] == "knife")) for i, w in enumerate(WEAPONS)]),
        obj("Images", [rt(anchoredPosition=[0, 70], sizeDelta=[700, 100], **bottom)],
            [obj("Img_" + w[0], [rt(anchoredPosition=[i * 100 - 300, 0], sizeDelta=[88, 44]), image(w[2]),
                                 button("SetWeapon", i, PLAYER)]) for i, w in enumerate(WEAPONS)]),
        # The tap on the summary is its frame's, so while the row is open (the summary hidden)
        # nothing there takes the taps meant for the row's last icons on a narrow screen.
        obj("Summary", [rt(anchoredPosition=[-90, 70], sizeDelta=[100, 100], **corner)],
            [obj("AllSelector", [rt(sizeDelta=[96, 96]), image("selecteur_couteau"), button("Select")], active=False),
             obj("ImageSelector", [rt(sizeDelta=[88, 44]), image("couteau", raycastTarget=False)], active=False)]),
        obj("Attack", [rt(anchoredPosition=[-110, 220], sizeDelta=[130, 130], **corner),
                       image("attack", color=[1, 1, 1, 0.9]), button("HitButtonA", None, PLAYER)]),
        obj("RestartMessage", [rt(anchoredPosition=[0, 80], sizeDelta=[500, 70]), text("Recommencer ?", 40),
                               button("Restart")], active=False),
        obj("RestartPub", [rt(anchoredPosition=[0, -20], sizeDelta=[96, 96]), image("playVideo"), button("PlayPub")],
            active=False),
        obj("TextPub", [rt(anchoredPosition=[0, -100], sizeDelta=[600, 50]),
                        text("Regarde une vidéo pour continuer", 28)], active=False),
        # The message needs 633 units on one line; the narrowest canvas (upright) is 720 wide.
        obj("Erreur", [rt(anchoredPosition=[0, 200], sizeDelta=[640, 50]),
                       text("Pas de connexion : la vidéo n'a pas pu être montrée", 24, color=[1, 0.4, 0.3, 1])],
            active=False),
    ]
    return obj("HUD", [{"type": "Canvas", "fields": {"referenceHeight": REFERENCE_HEIGHT}}], children)


def controls():
    """The joystick's canvas; the knob rests 160 units in from the left edge and, on the
    desktop's screen, 160 up from the bottom."""
    lower_left = dict(anchorMin=[0, KNOB_LIFT], anchorMax=[0, KNOB_LIFT])
    rest = [160, round(160 - KNOB_LIFT * REFERENCE_HEIGHT)]
    return obj("Controls", [{"type": "Canvas", "fields": {"referenceHeight": 720, "sortingOrder": 2}}], [
        obj("KnobBackground", [rt(anchoredPosition=rest, sizeDelta=[220, 220], **lower_left),
                               image("knob_background", color=[1, 1, 1, 0.7])]),
        obj("Knob", [rt(anchoredPosition=rest, sizeDelta=[110, 110], **lower_left),
                     image("knob", color=[1, 1, 1, 0.85]),
                     {"type": "LeftJoystick", "fields": {"KnobBackground": "Controls/KnobBackground",
                                                         "knobBackgroundFollowKnob": False}}])])


def level_menu():
    """The pause overlay and the shop; the overlay shows the score."""
    canvas = menu_hud.level_menu_canvas("Menu", "HUD", "Controls")
    overlay = canvas["children"][0]
    overlay["children"].append(menu_hud.label("Score", "", 0, 240, 500, 50, 32))
    return canvas


def new_menu():
    """The object holding the level's NewMenu (pause and shop logic)."""
    return menu_hud.level_new_menu("HUD", "Controls", "MenuNiveau/Pause/Score")


CROSSHAIR_MATERIALS = {"Crosshair": {"color": [1, 1, 1, 0.55]}}


def crosshair():
    """Where the mouse aims, on the floor."""
    return {"name": "Crosshair", "tag": "MouseCrosshair", "position": [-12, 1.02, 0], "components": [
        {"type": "MeshRenderer", "fields": {"shape": 4, "material": "Crosshair", "castShadows": False}}],
        "scale": [0.6, 0.02, 0.6]}


# ---- The manager and the camera -----------------------------------------------------------------

def manager():
    fields = {"scoreText2": "HUD/Score", "scoreTextBG2": "HUD/ScoreBG", "erreurPub": "HUD/Erreur",
              "restartMessage": "HUD/RestartMessage", "restartPub": "HUD/RestartPub", "textPub": "HUD/TextPub",
              "endSection": "Level/Exit", "Cniveaux": "MenuNiveau/Pause", "CGame": "HUD", "NPCs": "Enemies",
              "allSelector": "HUD/Summary/AllSelector", "imageSelector": "HUD/Summary/ImageSelector",
              "playGame": {"template": "Player"}}
    for w in WEAPONS:
        fields[w[0] + "Selector"] = "HUD/Selectors/Sel_" + w[0]
        fields["image" + w[1]] = "HUD/Images/Img_" + w[0]
    return {"name": "Manager", "components": [{"type": "GameManager", "fields": fields}]}


def camera_rig():
    return {"name": "CameraRig", "components": [{"type": "GameCamera", "fields": {"targetCamera": "CameraRig"}}],
            "children": [{"name": "Main Camera", "tag": "MainCamera", "position": [0, 20, 0], "rotation": [90, 90, 0],
                          "components": [{"type": "Camera", "fields": {"orthographicSize": 12}}]}]}


# ---- Files and instances ------------------------------------------------------------------------

def prefab(obj_tree, materials=None, templates=None):
    p = {}
    if materials:
        p["materials"] = materials
    if templates:
        p["templates"] = templates
    p["object"] = obj_tree
    return p


def prefab_files():
    """{file name: prefab dict} of every shared prefab."""
    files = {
        "Player": prefab(player(), PLAYER_MATERIALS, [instance("Projectiles")]),
        "Projectiles": prefab({"name": "Projectiles"}, SHOT_MATERIALS, projectile_templates()),
        "GameManager": prefab(manager()),
        "CameraRig": prefab(camera_rig()),
        "Crosshair": prefab(crosshair(), CROSSHAIR_MATERIALS),
        "Hud": prefab(hud()),
        "HudControls": prefab(controls()),
        "HudMenu": prefab(level_menu()),
        "HudNewMenu": prefab(new_menu()),
    }
    for weapon, name in GUARD_PREFABS.items():
        files[name] = guard_prefab(weapon)
    return files


def instance(prefab_name, **overrides):
    """An instance of prefabs/`prefab_name`.json; keyword arguments are the instance's keys."""
    return {"prefab": f"{PREFAB_FOLDER}/{prefab_name}.json", **overrides}
