#!/usr/bin/env python3
"""Writes assets/scenes/DemoLevel.json (scene "Niveau1") and assets/scenes/Entrainement.json (a
training yard for scripted checks): levels with their manager, HUD (score labels, weapon
selector, revive offer), controls, pause canvas, camera rig, player, walls and guards. Rerun
after changing it; the scene files are committed."""
import json
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "scene_parts"))
import guards  # noqa: E402
import sight  # noqa: E402
def compact(x, ind=0):
    s=json.dumps(x, ensure_ascii=False)
    if len(s)+ind < 110: return s
    pad=' '*(ind+2)
    if isinstance(x, dict):
        items=[pad+json.dumps(k, ensure_ascii=False)+": "+compact(v, ind+2) for k,v in x.items()]
        return "{\n"+",\n".join(items)+"\n"+' '*ind+"}"
    if isinstance(x, list):
        return "[\n"+",\n".join(pad+compact(v, ind+2) for v in x)+"\n"+' '*ind+"]"
    return s

weapons=[("knife","Knif","couteau"),("gun","Gun","gun"),("mitraillette","Mitraillette","mitraillette"),("ak47","Ak47","ak47"),("shotgun","Shutgun","shotgun"),("bazooka","Bazooka","bazooka"),("silencieux","Silencieux","silencieux")]
def rt(**f): return {"type":"RectTransform","fields":f}
def img(sprite, **f): d={"sprite":sprite}; d.update(f); return {"type":"Image","fields":d}
def text(t, size=28, **f): d={"text":t,"fontSize":size}; d.update(f); return {"type":"Text","fields":d}
def button(op, arg=None, target=("Manager","GameManager")):
    call={"object":target[0],"component":target[1],"operation":op}
    if arg is not None: call["arg"]=arg
    return {"type":"Button","fields":{"onClick":[call]}}
def obj(name, comps, children=None, active=True):
    o={"name":name}
    if not active: o["active"]=False
    o["components"]=comps
    if children: o["children"]=children
    return o
top_left=dict(anchorMin=[0,1],anchorMax=[0,1])
PLAYER=("Player","PlayerBehavior")
hud=[
 obj("ScoreBG",[rt(anchoredPosition=[162,-48],sizeDelta=[300,60],**top_left),text("0",36,color=[0,0,0,0.6],alignment=3)]),
 obj("Score",[rt(anchoredPosition=[160,-46],sizeDelta=[300,60],**top_left),text("0",36,alignment=3)]),
 obj("Pause",[rt(anchoredPosition=[-60,-50],sizeDelta=[80,80],anchorMin=[1,1],anchorMax=[1,1]),img(None,color=[0.1,0.1,0.12,0.7]),button("Pausse",0)],
     [obj("Label",[rt(anchorMin=[0,0],anchorMax=[1,1],sizeDelta=[0,0]),text("II",40)])]),
 obj("Selectors",[rt(anchoredPosition=[0,70],sizeDelta=[700,100],anchorMin=[0.5,0],anchorMax=[0.5,0])],
     [obj("Sel_"+w[0],[rt(anchoredPosition=[i*100-300,0],sizeDelta=[96,96]),img("selecteur_"+w[2])],active=(w[0]=="knife")) for i,w in enumerate(weapons)]),
 obj("Images",[rt(anchoredPosition=[0,70],sizeDelta=[700,100],anchorMin=[0.5,0],anchorMax=[0.5,0])],
     [obj("Img_"+w[0],[rt(anchoredPosition=[i*100-300,0],sizeDelta=[88,44]),img(w[2]),button("SetWeapon",i,PLAYER)]) for i,w in enumerate(weapons)]),
 obj("Summary",[rt(anchoredPosition=[-90,70],sizeDelta=[100,100],anchorMin=[1,0],anchorMax=[1,0]),button("Select")],
     [obj("AllSelector",[rt(sizeDelta=[96,96]),img("selecteur_couteau")],active=False),
      obj("ImageSelector",[rt(sizeDelta=[88,44]),img("couteau")],active=False)]),
 obj("Attack",[rt(anchoredPosition=[-110,220],sizeDelta=[130,130],anchorMin=[1,0],anchorMax=[1,0]),img("attack",color=[1,1,1,0.9]),button("HitButtonA",None,PLAYER)]),
 obj("RestartMessage",[rt(anchoredPosition=[0,80],sizeDelta=[500,70]),text("Recommencer ?",40),button("Restart")],active=False),
 obj("RestartPub",[rt(anchoredPosition=[0,-20],sizeDelta=[96,96]),img("playVideo"),button("PlayPub")],active=False),
 obj("TextPub",[rt(anchoredPosition=[0,-100],sizeDelta=[700,50]),text("Regarde une vidéo pour continuer",28)],active=False),
 obj("Erreur",[rt(anchoredPosition=[0,200],sizeDelta=[700,50]),text("Pas de connexion : la vidéo n'a pas pu être montrée",24,color=[1,0.4,0.3,1])],active=False),
]
mgr={"scoreText2":"HUD/Score","scoreTextBG2":"HUD/ScoreBG","erreurPub":"HUD/Erreur","restartMessage":"HUD/RestartMessage",
     "restartPub":"HUD/RestartPub","textPub":"HUD/TextPub","endSection":"Level/Exit","Cniveaux":"PauseMenu","CGame":"HUD",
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
            "zoneHit":True,"JoystickNumber":1}}],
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
def guard(name, pos, yaw, weapon=0, idle=0, patrol=None, eyes=True):
    g = guards.guard(name, pos, yaw, weapon, idle, patrol, parent_path="Enemies")
    if not eyes:
        return g
    sensor, materials = sight.guard_sight(name, npc_base="Enemies/" + name, idle_color=[0.3, 0.85, 0.4, 0.22])
    CONE_MATERIALS.update(materials)
    g["children"].append({"name": "Eyes", "position": [0, -guards.GUARD_HEIGHT / 2, 0], "components": [sensor]})
    return g

def exit_pad(pos):
    return {"name":"Exit","active":False,"position":pos,"scale":[3,0.1,3],"components":[{"type":"MeshRenderer","fields":{"shape":1,"material":"Exit","castShadows":False}}]}
def floor(size=80):
    return {"name":"Floor","scale":[size,0.2,size],"position":[0,-0.1,0],"components":[{"type":"MeshRenderer","fields":{"shape":1,"material":"Floor","castShadows":False}},{"type":"BoxCollider"}]}
level=[
    floor(),
    wall("WallNorth",20,0,0.6,56.6), wall("WallSouth",-20,0,0.6,56.6), wall("WallEast",0,-28,40,0.6), wall("WallWest",0,28,40,0.6),
    wall("StartCover",-10,0,0.6,8), wall("Cover1",-6,-8,0.6,10), wall("Cover2",-6,10,0.6,8), wall("Cover3",4,0,8,0.6), wall("Cover4",10,-14,0.6,12), wall("Cover5",12,14,10,0.6),
    box("Crate1",[-10,0.6,-18],[1.2,1.2,1.2],"Crate","Finish"), box("Crate2",[2,0.6,18],[1.2,1.2,1.2],"Crate","Finish"),
    exit_pad([16,0.05,22])]
# A round about the east wall's south end: four nodes, looped.
round_chain, round_start = guards.patrol_chain("Ronde", [[16,-24],[16,-4],[5,-4],[5,-24]], loop=True)
demo_guards=[guard("Guard1",[2,-6],180), guard("Guard2",[14,6],270,"rifle","roamer"),
             guard("Guard3",[16,-24],0,"shotgun","patrol",round_start), guard("Guard4",[17,23],225,"rifle","static")]
crosshair={"name":"Crosshair","tag":"MouseCrosshair","position":[-12,1.02,0],"components":[
    {"type":"MeshRenderer","fields":{"shape":4,"material":"Crosshair","castShadows":False}}],"scale":[0.6,0.02,0.6]}
joystick=obj("Controls",[{"type":"Canvas","fields":{"referenceHeight":720,"sortingOrder":2}}],[
    obj("KnobBackground",[rt(anchoredPosition=[-480,-200],sizeDelta=[220,220]),img("knob_background",color=[1,1,1,0.7])]),
    obj("Knob",[rt(anchoredPosition=[-480,-200],sizeDelta=[110,110]),img("knob",color=[1,1,1,0.85]),
        {"type":"LeftJoystick","fields":{"KnobBackground":"Controls/KnobBackground","knobBackgroundFollowKnob":False}}])])
def level_scene(level, level_guards, start, extra=()):
  return {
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
  player(pos=start), crosshair,
  {"name":"Respawn","tag":"Respawn","position":list(start)},
  {"name":"Enemies","children":level_guards}, *extra,
  obj("HUD",[{"type":"Canvas","fields":{"referenceHeight":720}}],hud),
  joystick,
  obj("PauseMenu",[{"type":"Canvas","fields":{"referenceHeight":720,"sortingOrder":1}}],[
    obj("Backdrop",[rt(anchorMin=[0,0],anchorMax=[1,1],sizeDelta=[0,0]),img(None,color=[0,0,0,0.6])]),
    obj("Title",[rt(anchoredPosition=[0,120],sizeDelta=[600,80]),text("PAUSE",56)]),
    obj("Resume",[rt(anchoredPosition=[0,-20],sizeDelta=[320,80]),img(None,color=[0.2,0.5,0.9,1]),button("Pausse",1)],
        [obj("Label",[rt(anchorMin=[0,0],anchorMax=[1,1],sizeDelta=[0,0]),text("REPRENDRE",32)])])],active=False),
 ]}

# A small yard for scripted checks of the player: blind guards, so only the script's own noise
# moves them — a knife guard to take down, and a rifle guard on patrol duty (no chain: it
# stands) whom a shot's noise brings over.
training=[floor(50), wall("WallNorth",12,0,0.6,24.6), wall("WallSouth",-12,0,0.6,24.6), wall("WallEast",0,-12,24,0.6), wall("WallWest",0,12,24,0.6), exit_pad([9,0.05,-9])]
training_guards=[guard("Cible",[6,0],0,eyes=False), guard("Tireur",[0,9],180,1,2,eyes=False)]

scenes=pathlib.Path(__file__).resolve().parent.parent / 'assets/scenes'
(scenes/'DemoLevel.json').write_text(compact(level_scene(level, demo_guards, (-14,1.02,0), [round_chain]))+"\n")
(scenes/'Entrainement.json').write_text(compact(level_scene(training, training_guards, (-6,1.02,0)))+"\n")
