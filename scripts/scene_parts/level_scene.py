"""A level scene's common parts, shared by the level generators: the manager, the camera rig,
the HUD (score labels, weapon selector, attack button, revive offer), the joystick, the pause
canvas, the player with its revive template and both sides' shots, guards with eyes, and walls.

    scene = level_scene(level_objects, guards, start=(x, 1.02, z), extra=[...])

`level_objects` go under "Level" (walls, floor, the end section "Level/Exit"), `guards` under
"Enemies". References are scene paths, so a level keeps these names.
"""
import guards
import sight
from scene_parts import menu_hud
from scene_parts.ui_kit import button_component, call, compact, image, obj, rt, text  # noqa: F401  (compact: the generators write with it)
import level_parts

weapons=[("knife","Knif","couteau"),("gun","Gun","gun"),("mitraillette","Mitraillette","mitraillette"),("ak47","Ak47","ak47"),("shotgun","Shutgun","shotgun"),("bazooka","Bazooka","bazooka"),("silencieux","Silencieux","silencieux")]
def button(op, arg=None, target=("Manager","GameManager")):
    return button_component(call(target[0], target[1], op, arg))
top_left=dict(anchorMin=[0,1],anchorMax=[0,1])
PLAYER=("Player","PlayerBehavior")
hud=[
 obj("ScoreBG",[rt(anchoredPosition=[162,-48],sizeDelta=[300,60],**top_left),text("0",36,color=[0,0,0,0.6],alignment=3)]),
 obj("Score",[rt(anchoredPosition=[160,-46],sizeDelta=[300,60],**top_left),text("0",36,alignment=3)]),
 menu_hud.level_pause_button("Menu"),
 obj("Selectors",[rt(anchoredPosition=[0,70],sizeDelta=[700,100],anchorMin=[0.5,0],anchorMax=[0.5,0])],
     [obj("Sel_"+w[0],[rt(anchoredPosition=[i*100-300,0],sizeDelta=[96,96]),image("selecteur_"+w[2])],active=(w[0]=="knife")) for i,w in enumerate(weapons)]),
 obj("Images",[rt(anchoredPosition=[0,70],sizeDelta=[700,100],anchorMin=[0.5,0],anchorMax=[0.5,0])],
     [obj("Img_"+w[0],[rt(anchoredPosition=[i*100-300,0],sizeDelta=[88,44]),image(w[2]),button("SetWeapon",i,PLAYER)]) for i,w in enumerate(weapons)]),
 obj("Summary",[rt(anchoredPosition=[-90,70],sizeDelta=[100,100],anchorMin=[1,0],anchorMax=[1,0]),button("Select")],
     [obj("AllSelector",[rt(sizeDelta=[96,96]),image("selecteur_couteau")],active=False),
      obj("ImageSelector",[rt(sizeDelta=[88,44]),image("couteau")],active=False)]),
 obj("Attack",[rt(anchoredPosition=[-110,220],sizeDelta=[130,130],anchorMin=[1,0],anchorMax=[1,0]),image("attack",color=[1,1,1,0.9]),button("HitButtonA",None,PLAYER)]),
 obj("RestartMessage",[rt(anchoredPosition=[0,80],sizeDelta=[500,70]),text("Recommencer ?",40),button("Restart")],active=False),
 obj("RestartPub",[rt(anchoredPosition=[0,-20],sizeDelta=[96,96]),image("playVideo"),button("PlayPub")],active=False),
 obj("TextPub",[rt(anchoredPosition=[0,-100],sizeDelta=[700,50]),text("Regarde une vidéo pour continuer",28)],active=False),
 obj("Erreur",[rt(anchoredPosition=[0,200],sizeDelta=[700,50]),text("Pas de connexion : la vidéo n'a pas pu être montrée",24,color=[1,0.4,0.3,1])],active=False),
]
mgr={"scoreText2":"HUD/Score","scoreTextBG2":"HUD/ScoreBG","erreurPub":"HUD/Erreur","restartMessage":"HUD/RestartMessage",
     "restartPub":"HUD/RestartPub","textPub":"HUD/TextPub","endSection":"Level/Exit","Cniveaux":"MenuNiveau/Pause","CGame":"HUD",
     "NPCs":"Enemies","allSelector":"HUD/Summary/AllSelector","imageSelector":"HUD/Summary/ImageSelector","playGame":{"template":"Player"}}
for w in weapons:
    mgr[w[0]+"Selector"]="HUD/Selectors/Sel_"+w[0]
    mgr["image"+w[1]]="HUD/Images/Img_"+w[0]
def box(name, pos, scale, material, tag=None, collider=True, shadows=True):
    o={"name":name,"position":pos,"scale":scale,"components":[{"type":"MeshRenderer","fields":{"shape":1,"material":material,"castShadows":shadows}}]}
    if collider: o["components"].append({"type":"BoxCollider"})
    if tag: o["tag"]=tag
    return o
def wall(name, x, z, sx, sz, h=2.4): return box(name,[x,h/2,z],[sx,h,sz],"Wall","Finish")

# The player faces its local +x (yaw 0 looks up the screen); its model is turned to match.
def player(name="Player", pos=(-14,1.02,0)):
    return {"name":name,"tag":"Player","position":list(pos),"components":[
        {"type":"Rigidbody","fields":{"useGravity":False,"freezeRotation":True}},
        {"type":"CapsuleCollider","fields":{"radius":0.45,"height":2}},
        {"type":"PlayerBehavior","fields":{"gunClip":"gunshot","hitTestPivot":name+"/HitTestPivot","gunPivot":name+"/GunPivot",
            "proyectileTemplate":{"template":"Bullet"},"proyectileBazooka":{"template":"Rocket"},"animator":name+"/Model",
            "zoneHit":True,"JoystickNumber":1}},
        {"type":"Footsteps","fields":{"clip":"footstep"}}],
     "children":[{"name":"Model","rotation":[0,90,0],"components":[{"type":"MeshRenderer","fields":{"shape":3,"material":"Player"}},{"type":"Animator","fields":{"controller":"Player"}}]},
                 {"name":"GunPivot","position":[0.8,0,0]},
                 {"name":"HitTestPivot","position":[0.3,0,0],"rotation":[0,0,-90]}]}

# Shots: a kinematic body with a trigger sphere reports contacts without pushing anyone.
def shot(name, target, radius, look, speed=1.5):
    # On the layer ray casts skip: guards' eyes and the player's sweeps look through shots.
    return {"name":name,"layer":2,"components":[{"type":"Rigidbody","fields":{"isKinematic":True,"useGravity":False}},
        {"type":"SphereCollider","fields":{"radius":radius,"isTrigger":True}},
        {"type":"Proyectile_Simple","fields":{"collisionTarget":target,"speed":speed}}],"children":[look]}
def streak(material, width=0.13, length=0.7):
    return {"name":"Streak","rotation":[90,0,0],"scale":[width,length,width],
            "components":[{"type":"MeshRenderer","fields":{"shape":3,"material":material,"castShadows":False}}]}
rocket_look={"name":"Warhead","scale":[0.5,0.5,0.8],"components":[{"type":"MeshRenderer","fields":{"shape":2,"material":"Rocket","castShadows":False}}]}

CONE_MATERIALS = {}

# Eyes at floor level: the sight ray starts 2 up, under the walls' tops, and the cone lies on
# the floor. Each guard's cone has a material of its own (the sensor colours it).
def eyes_for(g, name, npc_base):
    """Adds a sight sensor on a child at floor level; `npc_base` is the guard's path."""
    sensor, materials = sight.guard_sight(name, npc_base=npc_base, idle_color=[0.3, 0.85, 0.4, 0.22])
    CONE_MATERIALS.update(materials)
    g["children"].append({"name": "Eyes", "position": [0, -guards.GUARD_HEIGHT / 2, 0], "components": [sensor]})
    return g

def guard(name, pos, yaw, weapon=0, idle=0, patrol=None, eyes=True):
    g = guards.guard(name, pos, yaw, weapon, idle, patrol, parent_path="Enemies")
    g["components"][-1]["fields"]["alertClip"] = "alert"
    return eyes_for(g, name, "Enemies/" + name) if eyes else g

def exit_to(next_scene, pos):
    """The end section "Exit": hidden until the last guard falls, then an exit to `next_scene`."""
    return level_parts.end_section([level_parts.exit_trigger(next_scene, pos)], name="Exit")

def exit_pad(pos):
    return {"name":"Exit","active":False,"position":pos,"scale":[3,0.1,3],"components":[{"type":"MeshRenderer","fields":{"shape":1,"material":"Exit","castShadows":False}}]}
def floor(size=80):
    return {"name":"Floor","scale":[size,0.2,size],"position":[0,-0.1,0],"components":[{"type":"MeshRenderer","fields":{"shape":1,"material":"Floor","castShadows":False}},{"type":"BoxCollider"}]}
crosshair={"name":"Crosshair","tag":"MouseCrosshair","position":[-12,1.02,0],"components":[
    {"type":"MeshRenderer","fields":{"shape":4,"material":"Crosshair","castShadows":False}}],"scale":[0.6,0.02,0.6]}
joystick=obj("Controls",[{"type":"Canvas","fields":{"referenceHeight":720,"sortingOrder":2}}],[
    obj("KnobBackground",[rt(anchoredPosition=[-480,-200],sizeDelta=[220,220]),image("knob_background",color=[1,1,1,0.7])]),
    obj("Knob",[rt(anchoredPosition=[-480,-200],sizeDelta=[110,110]),image("knob",color=[1,1,1,0.85]),
        {"type":"LeftJoystick","fields":{"KnobBackground":"Controls/KnobBackground","knobBackgroundFollowKnob":False}}])])
# The pause overlay and the shop (NewMenu on "Menu"); the overlay shows the score.
def level_menu():
    canvas = menu_hud.level_menu_canvas("Menu", "HUD", "Controls")
    overlay = canvas["children"][0]
    overlay["children"].append(menu_hud.label("Score", "", 0, 240, 500, 50, 32))
    return canvas

def ambient_sound(clip, volume=0.5):
    """The level's background loop (a synthesised clip: ambient_warehouse, ambient_yard, ...)."""
    return {"name":"Ambient","components":[{"type":"AmbientSound","fields":{"clip":clip,"volume":volume}}]}

def level_scene(level, level_guards, start, extra=(), templates=(), settings=None):
  scene = {
 "materials":{**CONE_MATERIALS,"Floor":{"color":[0.55,0.57,0.52,1]},"Wall":{"color":[0.35,0.37,0.42,1]},"Crate":{"color":[0.55,0.4,0.25,1]},
              "Guard":{"color":[0.8,0.2,0.2,1]},"Player":{"color":[0.2,0.5,0.9,1]},"Exit":{"color":[0.3,0.9,0.4,0.6]},
              "Shot":{"color":[1,0.92,0.35,1]},"Rocket":{"color":[1,0.45,0.1,1]},"EnemyShot":{"color":[1,0.25,0.55,1]},
              "Crosshair":{"color":[1,1,1,0.55]}},
 "templates":[player(), shot("Bullet",1,0.2,streak("Shot")), shot("Rocket",1,0.45,rocket_look), shot(guards.PROJECTILE_TEMPLATE,0,0.2,streak("EnemyShot",0.15,0.4),0.6)],
 "objects":[
  {"name":"Manager","components":[{"type":"GameManager","fields":mgr}]},
  {"name":"CameraRig","position":[start[0],0,start[2]],"components":[{"type":"GameCamera","fields":{"targetCamera":"CameraRig"}}],"children":[
    {"name":"Main Camera","tag":"MainCamera","position":[0,20,0],"rotation":[90,90,0],"components":[{"type":"Camera","fields":{"orthographicSize":12}}]}]},
  {"name":"Sun","rotation":[50,30,0],"components":[{"type":"Light","fields":{"intensity":1.1}}]},
  {"name":"Level","children":level},
  crosshair,
  {"name":"Respawn","tag":"Respawn","position":list(start)},
  {"name":"Enemies","children":level_guards}, *extra,
  # After every placed collider: a guard's cone takes the colour written for the last collider
  # near it, in creation order, so the player's must come last to turn it red.
  player(pos=start),
  obj("HUD",[{"type":"Canvas","fields":{"referenceHeight":720}}],hud),
  joystick,
  level_menu(),
  menu_hud.level_new_menu("HUD", "Controls", "MenuNiveau/Pause/Score"),
 ]}
  scene["templates"] += list(templates)
  if settings:
      scene = {"settings": settings, **scene}
  return scene

