#!/usr/bin/env python3
"""Writes assets/scenes/DemoLevel.json: a level with its manager, HUD (score labels, weapon
selector, revive offer), pause canvas, camera rig and player. Rerun after changing it; the
scene file is committed."""
import json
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
def button(op, arg=None):
    call={"object":"Manager","component":"GameManager","operation":op}
    if arg is not None: call["arg"]=arg
    return {"type":"Button","fields":{"onClick":[call]}}
def obj(name, comps, children=None, active=True):
    o={"name":name}
    if not active: o["active"]=False
    o["components"]=comps
    if children: o["children"]=children
    return o
top_left=dict(anchorMin=[0,1],anchorMax=[0,1])
hud=[
 obj("ScoreBG",[rt(anchoredPosition=[162,-48],sizeDelta=[300,60],**top_left),text("0",36,color=[0,0,0,0.6],alignment=3)]),
 obj("Score",[rt(anchoredPosition=[160,-46],sizeDelta=[300,60],**top_left),text("0",36,alignment=3)]),
 obj("Pause",[rt(anchoredPosition=[-60,-50],sizeDelta=[80,80],anchorMin=[1,1],anchorMax=[1,1]),img(None,color=[0.1,0.1,0.12,0.7]),button("Pausse",0)],
     [obj("Label",[rt(anchorMin=[0,0],anchorMax=[1,1],sizeDelta=[0,0]),text("II",40)])]),
 obj("Selectors",[rt(anchoredPosition=[0,70],sizeDelta=[700,100],anchorMin=[0.5,0],anchorMax=[0.5,0])],
     [obj("Sel_"+w[0],[rt(anchoredPosition=[i*100-300,0],sizeDelta=[96,96]),img("selecteur_"+w[2])],active=(w[0]=="knife")) for i,w in enumerate(weapons)]),
 obj("Images",[rt(anchoredPosition=[0,70],sizeDelta=[700,100],anchorMin=[0.5,0],anchorMax=[0.5,0])],
     [obj("Img_"+w[0],[rt(anchoredPosition=[i*100-300,0],sizeDelta=[88,44]),img(w[2])]) for i,w in enumerate(weapons)]),
 obj("Summary",[rt(anchoredPosition=[-90,70],sizeDelta=[100,100],anchorMin=[1,0],anchorMax=[1,0]),button("Select")],
     [obj("AllSelector",[rt(sizeDelta=[96,96]),img("selecteur_couteau")],active=False),
      obj("ImageSelector",[rt(sizeDelta=[88,44]),img("couteau")],active=False)]),
 obj("RestartMessage",[rt(anchoredPosition=[0,80],sizeDelta=[500,70]),text("Recommencer ?",40),button("Restart")],active=False),
 obj("RestartPub",[rt(anchoredPosition=[0,-20],sizeDelta=[96,96]),img("playVideo")],active=False),
 obj("TextPub",[rt(anchoredPosition=[0,-100],sizeDelta=[700,50]),text("Regarde une vidéo pour continuer",28)],active=False),
 obj("Erreur",[rt(anchoredPosition=[0,200],sizeDelta=[700,50]),text("Pas de connexion : la vidéo n'a pas pu être montrée",24,color=[1,0.4,0.3,1])],active=False),
]
mgr={"scoreText2":"HUD/Score","scoreTextBG2":"HUD/ScoreBG","erreurPub":"HUD/Erreur","restartMessage":"HUD/RestartMessage",
     "restartPub":"HUD/RestartPub","textPub":"HUD/TextPub","endSection":"Level/Exit","Cniveaux":"PauseMenu","CGame":"HUD",
     "NPCs":"Enemies","allSelector":"HUD/Summary/AllSelector","imageSelector":"HUD/Summary/ImageSelector","playGame":{"template":"Player"}}
for w in weapons:
    mgr[w[0]+"Selector"]="HUD/Selectors/Sel_"+w[0]
    mgr["image"+w[1]]="HUD/Images/Img_"+w[0]
player_def={"name":"Player","tag":"Player","position":[-4,0.5,-4],
   "components":[{"type":"MeshRenderer","fields":{"shape":3,"material":"Player"}},{"type":"Animator"}]}
scene={
 "materials":{"Floor":{"color":[0.55,0.57,0.52,1]},"Wall":{"color":[0.35,0.37,0.42,1]},"Guard":{"color":[0.8,0.2,0.2,1]},
              "Player":{"color":[0.2,0.5,0.9,1]},"Exit":{"color":[0.3,0.9,0.4,0.6]}},
 "templates":[dict(player_def)],
 "objects":[
  {"name":"Manager","components":[{"type":"GameManager","fields":mgr}]},
  {"name":"CameraRig","components":[{"type":"GameCamera","fields":{"targetCamera":"CameraRig"}}],"children":[
    {"name":"Main Camera","tag":"MainCamera","position":[0,20,0],"rotation":[90,90,0],"components":[{"type":"Camera","fields":{"orthographicSize":12}}]}]},
  {"name":"Sun","rotation":[50,30,0],"components":[{"type":"Light","fields":{"intensity":1.1}}]},
  {"name":"Level","children":[
    {"name":"Floor","scale":[30,0.2,30],"position":[0,-0.1,0],"components":[{"type":"MeshRenderer","fields":{"shape":1,"material":"Floor","castShadows":False}}]},
    {"name":"Wall","position":[0,1,6],"scale":[12,2,0.5],"components":[{"type":"MeshRenderer","fields":{"shape":1,"material":"Wall"}}]},
    {"name":"Exit","active":False,"position":[10,0.05,10],"scale":[3,0.1,3],"components":[{"type":"MeshRenderer","fields":{"shape":1,"material":"Exit"}}]}]},
  dict(player_def),
  {"name":"Enemies","children":[
    {"name":"Enemy","tag":"Enemy","position":[3,0.5,3],"rotation":[0,225,0],"components":[{"type":"MeshRenderer","fields":{"shape":3,"material":"Guard"}},{"type":"Animator"}]}]},
  obj("HUD",[{"type":"Canvas","fields":{"referenceHeight":720}}],hud),
  obj("PauseMenu",[{"type":"Canvas","fields":{"referenceHeight":720,"sortingOrder":1}}],[
    obj("Backdrop",[rt(anchorMin=[0,0],anchorMax=[1,1],sizeDelta=[0,0]),img(None,color=[0,0,0,0.6])]),
    obj("Title",[rt(anchoredPosition=[0,120],sizeDelta=[600,80]),text("PAUSE",56)]),
    obj("Resume",[rt(anchoredPosition=[0,-20],sizeDelta=[320,80]),img(None,color=[0.2,0.5,0.9,1]),button("Pausse",1)],
        [obj("Label",[rt(anchorMin=[0,0],anchorMax=[1,1],sizeDelta=[0,0]),text("REPRENDRE",32)])])],active=False),
 ]}
open(__import__('pathlib').Path(__file__).resolve().parent.parent / 'assets/scenes/DemoLevel.json','w').write(compact(scene)+"\n")
