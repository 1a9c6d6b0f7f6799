#!/usr/bin/env python3
"""Writes assets/scenes/DemoLevel.json (scene "Niveau1"), assets/scenes/Gardes.json (the guards'
yard) and assets/scenes/Entrainement.json (a training yard for scripted checks): walls and
guards of their own, with instances of the shared prefabs (manager, HUD, controls, pause
canvas, camera rig, player; scene_parts/level_scene.py). Rerun after changing it; the scene
files are committed."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "scene_parts"))
import guards  # noqa: E402
from level_scene import LEVEL_MATERIALS, blind_guard, box, compact, exit_pad, exit_to, floor, guard, level_scene, wall  # noqa: E402

level=[
    floor(),
    wall("WallNorth",20,0,0.6,56.6), wall("WallSouth",-20,0,0.6,56.6), wall("WallEast",0,-28,40,0.6), wall("WallWest",0,28,40,0.6),
    wall("StartCover",-10,0,0.6,8), wall("Cover1",-6,-8,0.6,10), wall("Cover2",-6,10,0.6,8), wall("Cover3",4,0,8,0.6), wall("Cover4",10,-14,0.6,12), wall("Cover5",12,14,10,0.6),
    box("Crate1",[-10,0.6,-18],[1.2,1.2,1.2],"Crate","Finish"), box("Crate2",[2,0.6,18],[1.2,1.2,1.2],"Crate","Finish"),
    exit_to("Niveau2", [16,0,22])]
# A round about the east wall's south end: four nodes, looped.
round_chain, round_start = guards.patrol_chain("Ronde", [[16,-24],[16,-4],[5,-4],[5,-24]], loop=True)
demo_guards=[guard("Guard1",[2,-6],180), guard("Guard2",[14,6],270,"rifle","roamer"),
             guard("Guard3",[16,-24],0,"shotgun","patrol",round_start), guard("Guard4",[17,23],225,"rifle","static")]
# A small yard for scripted checks of the player, whose exit leads to the arena: blind guards,
# so only the script's own noise moves them — a knife guard to take down, and a rifle guard on
# patrol duty (no chain: it stands) whom a shot's noise brings over.
training=[floor(70), wall("WallNorth",12,0,0.6,24.6), wall("WallSouth",-12,0,0.6,24.6), wall("WallEast",0,-12,24,0.6), wall("WallWest",0,12,24,0.6), exit_to("Niveau2", [9,0,-9])]
training_guards=[blind_guard("Cible",[6,0],0), blind_guard("Tireur",[0,9],180,1,2)]

# The guards' yard, for scripted checks of the guards: a roamer with a rifle, a knife guard on a
# four-node round, a shotgun guard at its post, and a wall the player can hide behind.
guard_yard=[floor(70), wall("WallNorth",12,0,0.6,24.6), wall("WallSouth",-12,0,0.6,24.6), wall("WallEast",0,-12,24,0.6),
            wall("WallWest",0,12,24,0.6), wall("AbriEst",-6,9,0.6,6), wall("AbriSud",-10,6,4,0.6), exit_pad([9,0.05,-9])]
yard_round, yard_round_start = guards.patrol_chain("Ronde", [[-2,-9],[9,-9],[9,-3],[-2,-3]], loop=True)
yard_guards=[guard("Rodeur",[6,6],200,"rifle","roamer"), guard("Rondier",[-2,-9],90,"knife","patrol",yard_round_start),
             guard("Poste",[-3,1],333,"shotgun","static")]

scenes=pathlib.Path(__file__).resolve().parent.parent / 'assets/scenes'
(scenes/'DemoLevel.json').write_text(compact(level_scene(level, demo_guards, (-14,1.02,0), [round_chain]))+"\n")
(scenes/'Gardes.json').write_text(compact(level_scene(guard_yard, yard_guards, (-9.5,1.02,9.5), [yard_round]))+"\n")
training_materials={**LEVEL_MATERIALS, "Guard": {"color": [0.8, 0.2, 0.2, 1]}}
(scenes/'Entrainement.json').write_text(compact(level_scene(training, training_guards, (-6,1.02,0), materials=training_materials))+"\n")
