"""The level checks of scripts/make_levels.py refuse what a player could not clear: a table of
small sketches, each with the fault it must be refused for (and one that passes)."""
import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts"))
import make_levels as ml  # noqa: E402  (the scripts folder is not a package)

ROOM = """
##########
#........#
#..A.....#
#........#
#........#
#......XX#
#.P....XX#
##########
"""


def sketch(text=ROOM, guards=None, patrols=None, name="Essai", exit_to="Niveau2"):
    return {"name": name, "title": "Essai", "theme": "yard", "exit": exit_to, "sketch": text,
            "guards": guards if guards is not None else {"A": ml.guard(face="N")}, "patrols": patrols or {},
            "teaches": "", "palette": None, "ambient": "ambient_yard", "navigation": None, "spawn_weapons": []}


class LevelChecks(unittest.TestCase):
    def test_faults(self):
        cases = [
            ("a post facing away from the start", sketch(), None),
            ("a post facing the start", sketch(guards={"A": ml.guard(face="S")}), "guard A sees the player's start"),
            ("a roamer sees all round", sketch(guards={"A": ml.guard(idle="roamer", face="N")}), "guard A sees the player's start"),
            ("a guard drawn but not described", sketch(guards={}), "guards drawn ['A'] but described []"),
            ("an unknown weapon", sketch(guards={"A": ml.guard("laser")}), "guard A has weapon 'laser'"),
            ("a patrol guard without its patrol", sketch(guards={"A": ml.guard(idle="patrol", patrol="Ronde")}),
             "walks patrol 'Ronde', which is not drawn"),
            ("floor on the edge", sketch(ROOM.replace("#.P", "..P")), "lies on the map's edge without a wall"),
            ("an exit without a scene", sketch(exit_to=""), "the exit has no scene name"),
            ("a walled-in exit", sketch("""
##########
#........#
#..A.....#
#........#
#......###
#......#X#
#.P....#X#
##########
"""), "the exit cannot be reached"),
            ("a patrol through a wall", sketch("""
##########
#........#
#..A.....#
#####....#
#........#
#......XX#
#.P....XX#
##########
""", guards={"A": ml.guard(idle="patrol", face="N", patrol="Ronde")}, patrols={"Ronde": ([(3, 2), (3, 4)], False)}),
             "leg (3, 2) -> (3, 4) crosses a wall or a prop"),
            ("a door one tile wide", sketch("""
##########
#........#
#..A.....#
#........#
####.#####
#......XX#
#.P....XX#
##########
"""), "guard A (column 3, row 3) is reached only through a way one tile wide"),
            ("two posts covering each other's backs",
             sketch("""
##########
#........#
#.A....B.#
#........#
#xxxxxx..#
#......XX#
#.P....XX#
##########
""", guards={"A": ml.guard(face="E"), "B": ml.guard(face="W")}), "no hidden way to the back of any of the posts ['A', 'B']"),
            ("an arena spawn in line with the start", sketch("""
##########
#S.......#
#........#
#.......S#
#xxxx....#
#........#
#.P....XX#
##########
""", guards={}, name="Arene"), "spawn point (8, 3) sees the player's start"),
        ]
        for name, level, fault in cases:
            with self.subTest(name):
                if fault is None:
                    ml.check(level)
                    continue
                with self.assertRaises(ml.LevelFault) as refused:
                    ml.check(level)
                self.assertIn(fault, str(refused.exception))

    def test_the_map_puts_objects_where_the_sketch_does(self):
        level = sketch(guards={"A": ml.guard("rifle", face="E")})
        level["guards"]["A"]["face"] = "N"
        document = ml.build_map(level)
        objects = {o["name"]: o for o in document["layers"][2]["objects"]}
        self.assertEqual((objects["Joueur"]["x"], objects["Joueur"]["y"]), (2.5 * ml.TILE, 6.5 * ml.TILE))
        guard = objects["GardeA"]
        self.assertEqual(guard["type"], "Guard")
        self.assertEqual({p["name"]: p["value"] for p in guard["properties"]}, {"weapon": "rifle", "idle": "static"})
        exit_ = objects["Sortie"]
        self.assertEqual((exit_["x"], exit_["y"], exit_["width"], exit_["height"]), (7 * 32, 5 * 32, 64, 64))
        walls = document["layers"][1]["data"]
        self.assertEqual(walls[0], ml.wall_gid("yard"))
        self.assertEqual(walls[11], 0)


if __name__ == "__main__":
    unittest.main()
