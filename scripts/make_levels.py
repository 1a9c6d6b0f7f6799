#!/usr/bin/env python3
"""Writes the game's Tiled maps: assets/levels/furtif.tsj (the shared tileset, with its picture
furtif_tiles.png) and the maps Niveau1.tmj ... Niveau10.tmj and Arene.tmj. Each level is drawn
below as text, a character a tile, the way a designer sketches it; the script turns the sketch
into a map Tiled opens and edits, and checks it first (walls round the floor, the player on the
floor and out of every guard's sight, each guard reachable from behind, patrols and exits sound).

    python3 scripts/make_levels.py [FOLDER]           # default: assets/levels
    python3 scripts/make_levels.py --check [FOLDER]   # the committed files are what it writes

Sketch characters:
    #  wall            .  floor              (space) nothing
    P  player start    R  respawn point      X  exit (its cells make one rectangle)
    S  arena spawn     x  crate stack        t  table        o  pillar
    A..O, Q, U..W      a guard, described in the level's `guards` table
Map coordinates: column to the right, row down the screen. The game turns screen up into world
+x and screen right into world -z (docs/levels.md); a guard's `face` is where it looks on screen.
"""
import json
import math
import pathlib
import struct
import sys
import zlib
from collections import deque

TILE = 32  # pixels per tile in the editor; one tile is one world unit in the game

# Per theme: floor, wall side, wall top (#RRGGBB). Floors stay mid-dark so the green and red
# view cones read on every one of them.
THEMES = {
    "warehouse": ("#7b7468", "#5b4636", "#8a6d52"),
    "offices": ("#6d7a86", "#b9b2a3", "#e2dccd"),
    "yard": ("#5f6b4a", "#7f807a", "#a9aaa2"),
    "docks": ("#4f5e66", "#8a4426", "#b85c32"),
    "bunker": ("#45483f", "#2f3338", "#5a6068"),
}
THEME_ORDER = list(THEMES)
WALL_HEIGHT = 2.5  # above the guards' eyes (2), so a wall hides what stands behind it
PROPS = {"x": ("crate", 2.4), "t": ("table", None), "o": ("pillar", 3.0)}
FACING = {"N": 0, "E": 90, "S": 180, "W": 270, "NE": 45, "SE": 135, "SW": 225, "NW": 315}
SIGHT_RANGE = 20.0
SIGHT_HALF_ANGLE = 120.0
# A guard's eyes are turned 18 degrees from its body, anticlockwise on screen.
SIGHT_TURN = -18.0
GUARD_LETTERS = set("ABCDEFGHIJKLMNOQUVW")
WALKABLE = set(".PRXS") | GUARD_LETTERS


def floor_gid(theme):
    return 1 + THEME_ORDER.index(theme) * 2


def wall_gid(theme):
    return floor_gid(theme) + 1


# ---- The levels --------------------------------------------------------------------------------

def guard(weapon="knife", idle="static", face="N", patrol=None):
    return {"weapon": weapon, "idle": idle, "face": face, "patrol": patrol}


LEVELS = []


def level(name, title, theme, exit_to, sketch, guards=None, patrols=None, teaches="", palette=None,
          ambient=None, navigation=None, spawn_weapons=()):
    LEVELS.append({"name": name, "title": title, "theme": theme, "exit": exit_to, "sketch": sketch,
                   "guards": guards or {}, "patrols": patrols or {}, "teaches": teaches,
                   "palette": palette, "ambient": ambient or f"ambient_{theme}", "navigation": navigation,
                   "spawn_weapons": list(spawn_weapons)})


level("Niveau1", "Premiers pas", "warehouse", "Niveau2", teaches="movement, the view cone, the knife from behind", sketch="""
##############################
#............#...............#
#............#...........XXX.#
#............#...........XXX.#
#....xx......#...........XXX.#
#....xx......#...............#
#............#######..########
#.....A......#...............#
#............#...............#
#............#....oo.........#
#............#....oo.........#
#####..#######...............#
#............................#
#............................#
#..P.........................#
##############################
""", guards={"A": guard(face="N")})

level("Niveau2", "L'entrepôt", "warehouse", "Niveau3", teaches="a roaming guard; waiting behind cover for its back",
      palette=("#857b6a", "#4f3d30", "#7c5f46"), sketch="""
########################################
#.................#....................#
#.xxxxxxx..xxxxx..#................XXX.#
#.................#................XXX.#
#.xxxxxxx..xxxxx..#................XXX.#
#.........A.......#....................#
#.xxxxxxx..xxxxx..######...#############
#......................................#
#......................................#
#######...###########..................#
#...................#.........C........#
#...................#..................#
#..oo.......B.......#.....xx.....xx....#
#..oo...............#.....xx.....xx....#
#...................#..................#
#...................#..................#
#.........###########..................#
#......................................#
#..P...................................#
########################################
""", guards={"A": guard(face="N"), "B": guard(face="NE"), "C": guard(idle="roamer", face="E")})

level("Niveau3", "Les bureaux", "offices", "Niveau4", teaches="patrols: follow a round from behind", sketch="""
##########################################
#...........#..............#.............#
#.tt....tt..#..tt....tt....#.........XXX.#
#...........#..............#.........XXX.#
#.tt....tt..#..tt....tt....#.........XXX.#
#...........#..............#.............#
#####..######.....B......###########..####
#........................................#
#.A......................................#
#........................................#
#####..##############..##########..#######
#...........#..............#.............#
#...........#.....oo.......#....C........#
#...........#.....oo.......#.............#
#..P........#..............#.............#
#..........................#.............#
##########################################
""", guards={"A": guard(idle="patrol", face="E", patrol="Couloir"), "B": guard(face="N"),
             "C": guard(idle="roamer", face="W")},
      patrols={"Couloir": ([(2, 8), (38, 8), (38, 7), (2, 7)], True)})

level("Niveau4", "L'open space", "offices", "Niveau5", teaches="a rifle guard: never cross its view, even from afar",
      palette=("#5f6f7e", "#c2b8a6", "#ebe3d2"), sketch="""
############################################
#.................#........................#
#.tt..tt..tt..tt..#..........A.........XXX.#
#........C........#....................XXX.#
#.tt..tt..tt..tt..#....................XXX.#
#.................#........................#
#.tt..tt..tt..tt..#######..#######..########
#..........................................#
#........B.................................#
#..........................................#
#######..###########..#############..#######
#.................#.......#................#
#...oo............#.......#................#
#...oo............#...D...#...tt.......E...#
#.................#.......#...tt...........#
#..P..............#.......#................#
#.........................#................#
############################################
""", guards={"A": guard("rifle", face="NE"), "B": guard(idle="patrol", face="E", patrol="Allee"),
             "C": guard(idle="roamer", face="N"), "D": guard(face="S"), "E": guard(face="S")},
      patrols={"Allee": ([(3, 8), (40, 8)], False)})

level("Niveau5", "La cour", "yard", "Niveau6", teaches="shotgun guards; crates as cover in the open", sketch="""
##############################################
#............................................#
#..xx.........xx.............oo.......XXX....#
#..xx.........xx.............oo.......XXX....#
#.....................A...............XXX....#
#............................................#
#.......oo..........................xx.......#
#.......oo..............B...........xx.......#
#P...........................................#
#...xx..........xx...........................#
#...xx..........xx.............oo......C.....#
#..............................oo............#
#.........D..................................#
#............................................#
#................xx.........xx...............#
#................xx.........xx...............#
##############################################
""", guards={"A": guard("shotgun", face="NE"), "B": guard("shotgun", idle="roamer", face="E"),
             "C": guard(idle="patrol", face="W", patrol="Ronde"), "D": guard(face="E")},
      patrols={"Ronde": ([(39, 9), (39, 13), (24, 13), (24, 9)], True)})

level("Niveau6", "Les couloirs", "yard", "Niveau7", teaches="narrow corridors: time the patrols, hide in the alcoves",
      palette=("#56614a", "#76776f", "#9ea096"), sketch="""
##############################################
#..........#.................#...............#
#..........#.................#...........XXX.#
#..........#..######..######.#...........XXX.#
#....E.....#..#....#..#....#.#...........XXX.#
#..........#..#....#..#....#.#...............#
#####..#####..##..##..##..##.######..#########
#F...........................................#
#............................................#
####..#######..####..####..#######..######..##
#...........#..#..#..#..#..#.....#..#........#
#.........P.#..#..#..#..#..#.....#..#........#
#...........#..#..#..#..#..#..C..#..#...D....#
#...........#..#..#..#..#..#.....#..#........#
#............................................#
#............................................#
##############################################
""", guards={"C": guard("rifle", face="N"), "D": guard(idle="patrol", face="W", patrol="Basse"),
             "E": guard(face="N"), "F": guard(idle="patrol", face="E", patrol="Haute")},
      patrols={"Haute": ([(1, 7), (44, 7)], False), "Basse": ([(38, 11), (43, 11), (43, 13), (38, 13)], True)})

level("Niveau7", "Les quais", "docks", "Niveau8", teaches="a room guarded from two sides", sketch="""
##############################################
#............................................#
#..xxxx..xxxx........................XXX.....#
#..xxxx..xxxx............oo..........XXX.....#
#....................................XXX.....#
#............######..######..................#
#.....A......#............#......B...........#
#............#............#..................#
#............................................#
#............#.....C......#..................#
#............#............#..................#
#............######..######xxxxxxxxxxxx......#
#..........................xxxxxxxxxxxx......#
#..xxxx.xxxx...........D.....................#
#..xxxx.xxxx.................................#
#P...........................................#
##############################################
""", guards={"A": guard("rifle", face="E"), "B": guard("rifle", face="W"), "C": guard("shotgun", face="E"),
             "D": guard(idle="patrol", face="E", patrol="Quai")},
      patrols={"Quai": ([(15, 13), (42, 13), (42, 9), (42, 13)], False)})

level("Niveau8", "Le terminal", "docks", "Niveau9", teaches="guards watching each other's backs: pick the order",
      palette=("#4a5860", "#7c3c22", "#a8522c"), sketch="""
################################################
#..............................................#
#..xxxx....xxxx....xxxx..............XXX.......#
#..xxxx....xxxx....xxxx..............XXX.......#
#....................................XXX.......#
#..............F...............................#
#..........................xxxx....xxxx........#
#......A.......................................#
#..........................xxxx....xxxx........#
#..............................................#
#.......oo.........B....xx.....C...............#
#.......oo...............xx....................#
#...........................oo.................#
#.........D.......................E............#
#..............................................#
#..xxxx....xxxx....xxxx....xxxx....xxxx........#
#.P............................................#
################################################
""", guards={"A": guard("rifle", face="N"), "B": guard(face="E"), "C": guard("shotgun", face="N"),
             "D": guard(face="NE"), "E": guard("rifle", face="E"),
             "F": guard(idle="patrol", face="E", patrol="Terminal")},
      patrols={"Terminal": ([(8, 5), (42, 5), (42, 9), (8, 9)], True)})

level("Niveau9", "Le bunker", "bunker", "Niveau10", teaches="everything so far, in tight corridors", sketch="""
##################################################
#...........#..........#...............#.........#
#...........#..........#...............#.....XXX.#
#....A......#....B.....#.......C.......#.....XXX.#
#...........#..........#...............#.....XXX.#
#...........#..........#...............#.........#
###..########..###########..#########..####..#####
#.............G..................................#
#................................................#
###..######..###..####..###..####..######..#######
#.........#..#.......#..#.......#..#.............#
#...oo....#..#...D...#..#...E...#..#.......F.....#
#...oo....#..#.......#..#.......#..#.............#
#.........#..#.......#..#.......#..#.............#
#..P...............................#.............#
#..................................#.............#
##################################################
""", guards={"A": guard("shotgun", face="N"), "B": guard("rifle", face="NE"), "C": guard(idle="roamer", face="N"),
             "D": guard(face="S"), "E": guard("rifle", face="S"),
             "F": guard("shotgun", idle="roamer", face="W"),
             "G": guard(idle="patrol", face="E", patrol="Galerie")},
      patrols={"Galerie": ([(14, 7), (46, 7), (46, 8), (14, 8)], True)})

level("Niveau10", "Le cœur du bunker", "bunker", "Menu", teaches="the final test: crossed watches, rifles and rounds",
      palette=("#3f423c", "#2a2d33", "#4e545e"), sketch="""
####################################################
#.............#..................#.................#
#..oo............A...............#.............XXX.#
#..oo............................#.............XXX.#
#.............#....oo.........oo.#.............XXX.#
#......C......#....oo.........oo.#......I..........#
#.............#..................B.................#
####..#########......D...........#####..############
#..................................................#
#.J................................................#
########..###########################..######..#####
#.........#.........#..#....................#......#
#....E....#....F....#..#.....oo...oo........#..H...#
#.........#.........#..#.....oo...oo........#......#
#.........#.........#..#....................#......#
#.........#.........#..#.........G..........#......#
####..#######..######..##############..#######..####
#..................................................#
#...................P..............................#
####################################################
""", guards={"A": guard("rifle", face="W"), "B": guard("shotgun", face="W"), "C": guard(idle="roamer", face="E"),
             "D": guard("rifle", face="W"), "E": guard(face="N"), "F": guard("shotgun", face="N"),
             "G": guard("rifle", idle="patrol", face="E", patrol="Salle"), "H": guard("rifle", face="N"),
             "I": guard("shotgun", face="NE"), "J": guard(idle="patrol", face="E", patrol="Galerie")},
      patrols={"Salle": ([(25, 11), (42, 11), (42, 15), (25, 15)], True),
               "Galerie": ([(2, 9), (49, 9), (49, 8), (2, 8)], True)})

level("Arene", "L'arène", "yard", "Menu", teaches="survive: a guard every five seconds from three corners",
      palette=("#7a6a4c", "#8c7b5e", "#b5a27e"), sketch="""
########################################
#S....................................S#
#......................................#
#...xx..........oo......oo.........xx..#
#...xx..........oo......oo.........xx..#
#......................................#
#.........xx..................xx.......#
#.........xx..................xx.......#
#..............................P.......#
#..oo..............xxxx.............oo.#
#..oo..............xxxx.............oo.#
#..................................X...#
#..................................X...#
#......................................#
#.........xx..................xx.......#
#.........xx..................xx.......#
#......................................#
#...xx..........oo......oo.........xx..#
#...xx..........oo......oo.........xx..#
#......................................#
#S.....................................#
########################################
""", navigation={"agentRadius": 0.4}, spawn_weapons=["knife", "rifle", "shotgun"])


# ---- Sketch reading ----------------------------------------------------------------------------

class LevelFault(Exception):
    pass


def grid_of(lvl):
    rows = lvl["sketch"].strip("\n").split("\n")
    width = max(len(r) for r in rows)
    if any(len(r) != width for r in rows):
        bad = [i for i, r in enumerate(rows) if len(r) != width]
        raise LevelFault(f"{lvl['name']}: rows {bad} are not {width} characters long")
    return rows


def cells(rows, chars):
    return [(c, r) for r, row in enumerate(rows) for c, ch in enumerate(row) if ch in chars]


def rectangles(rows, char):
    """Cells of `char` as rectangles (col, row, width, height): runs across, stacked when equal."""
    taken = set()
    out = []
    for r, row in enumerate(rows):
        for c, ch in enumerate(row):
            if ch != char or (c, r) in taken:
                continue
            w = 1
            while c + w < len(row) and row[c + w] == char and (c + w, r) not in taken:
                w += 1
            h = 1
            while r + h < len(rows) and all(rows[r + h][c + i] == char for i in range(w)) \
                    and all((c + i, r + h) not in taken for i in range(w)):
                h += 1
            for dy in range(h):
                for dx in range(w):
                    taken.add((c + dx, r + dy))
            out.append((c, r, w, h))
    return out


def blocked(rows, c, r):
    """Walls and tall props stop sight (tables do not)."""
    if r < 0 or r >= len(rows) or c < 0 or c >= len(rows[0]):
        return True
    ch = rows[r][c]
    return ch in "# " or ch in "xo"


def roomy_floor(rows, reach, start):
    """The floor a body about two tiles wide reaches from the start: squares of two by two open
    tiles, moving a tile at a time, straight or across a corner."""
    squares = {(c, r) for c, r in reach if all(cell in reach for cell in ((c + 1, r), (c, r + 1), (c + 1, r + 1)))}
    first = [s for s in ((start[0] - dc, start[1] - dr) for dc in (0, 1) for dr in (0, 1)) if s in squares]
    seen = set(first)
    todo = deque(first)
    while todo:
        c, r = todo.popleft()
        for n in ((c + dc, r + dr) for dc in (-1, 0, 1) for dr in (-1, 0, 1)):
            if n in squares and n not in seen:
                seen.add(n)
                todo.append(n)
    return {(c + dc, r + dr) for c, r in seen for dc in (0, 1) for dr in (0, 1)}


def line_clear(rows, a, b):
    """Sampled line between tile centres a and b, ignoring the end cells."""
    (ax, ay), (bx, by) = a, b
    steps = int(max(abs(bx - ax), abs(by - ay)) * 4) + 1
    for i in range(1, steps):
        t = i / steps
        c, r = int(ax + 0.5 + (bx - ax) * t), int(ay + 0.5 + (by - ay) * t)
        if (c, r) in (a, b):
            continue
        if blocked(rows, c, r):
            return False
    return True


def facing_vector(face, turn=0.0):
    angle = math.radians(FACING[face] + turn)
    return math.sin(angle), -math.cos(angle)  # screen: x right, y down


def sees(rows, guard_cell, g, target, any_direction):
    dx, dy = target[0] - guard_cell[0], target[1] - guard_cell[1]
    dist = math.hypot(dx, dy)
    if dist >= SIGHT_RANGE:
        return False
    if not any_direction and dist > 0:
        fx, fy = facing_vector(g["face"], SIGHT_TURN)
        angle = math.degrees(math.acos(max(-1.0, min(1.0, (dx * fx + dy * fy) / dist))))
        if angle >= SIGHT_HALF_ANGLE:
            return False
    return line_clear(rows, guard_cell, target)


def reachable_from(rows, start, allowed=None):
    seen = {start}
    todo = deque([start])
    while todo:
        c, r = todo.popleft()
        for dc, dr in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            n = (c + dc, r + dr)
            if n in seen or not (0 <= n[1] < len(rows) and 0 <= n[0] < len(rows[0])):
                continue
            if rows[n[1]][n[0]] in WALKABLE and (allowed is None or n in allowed):
                seen.add(n)
                todo.append(n)
    return seen


def behind(cell, g):
    fx, fy = facing_vector(g["face"])
    return cell[0] - round(fx), cell[1] - round(fy)


def picture(rows, watched, safe):
    """The sketch with the watched floor as '~' and the hidden floor the player reaches as ':'."""
    lines = ["".join("~" if (c, r) in watched and ch == "." else ":" if (c, r) in safe and ch == "." else ch
                     for c, ch in enumerate(row)) for r, row in enumerate(rows)]
    return "\n" + "\n".join(lines)


def check_knife_order(lvl, rows, placed, start, reach, faults):
    """Guards at their posts may watch each other's backs, but some order must let the knife
    reach each one's back along floor that no post still standing sees."""
    posts = {k: g for k, g in lvl["guards"].items() if g["idle"] == "static" and k in placed}
    seen = {k: {cell for cell in reach if sees(rows, placed[k], g, cell, False)} for k, g in posts.items()}
    order = []
    while posts:
        watched = set().union(*(seen[k] for k in posts))
        safe = reachable_from(rows, start, allowed=reach - watched)
        free = [k for k, g in sorted(posts.items()) if behind(placed[k], g) in safe]
        if not free:
            faults.append(f"{lvl['name']}: no hidden way to the back of any of the posts {sorted(posts)}"
                          + picture(rows, watched, safe))
            return
        order.append(free[0])
        del posts[free[0]]
    lvl["knife_order"] = order


def check(lvl):
    """Refuses a level a player could not clear or the importer would refuse."""
    faults = []
    rows = check_into(lvl, faults)
    if faults:
        raise LevelFault("; ".join(faults))
    return rows


def check_into(lvl, faults):
    name = lvl["name"]
    rows = grid_of(lvl)
    h, w = len(rows), len(rows[0])
    for c, r in cells(rows, "".join(set("".join(rows)))):
        ch = rows[r][c]
        if ch not in WALKABLE and ch not in "# xto":
            faults.append(f"{name}: unknown character {ch!r} at column {c}, row {r}")
        edge = r in (0, h - 1) or c in (0, w - 1)
        if edge and ch not in "# ":
            faults.append(f"{name}: column {c}, row {r} lies on the map's edge without a wall")
    starts = cells(rows, "P")
    if len(starts) != 1:
        faults.append(f"{name}: {len(starts)} player starts (one expected)")
        return rows
    start = starts[0]
    reach = reachable_from(rows, start)
    placed = {rows[r][c]: (c, r) for c, r in cells(rows, GUARD_LETTERS)}
    if set(placed) != set(lvl["guards"]):
        faults.append(f"{name}: guards drawn {sorted(placed)} but described {sorted(lvl['guards'])}")
    if len(cells(rows, GUARD_LETTERS)) != len(placed):
        faults.append(f"{name}: a guard letter is drawn twice")
    for letter, g in lvl["guards"].items():
        if letter not in placed:
            continue
        cell = placed[letter]
        if g["weapon"] not in ("knife", "rifle", "shotgun") or g["idle"] not in ("static", "roamer", "patrol"):
            faults.append(f"{name}: guard {letter} has weapon {g['weapon']!r}, idle {g['idle']!r}")
        if (g["idle"] == "patrol") != (g["patrol"] is not None):
            faults.append(f"{name}: guard {letter}: a patrol guard needs a patrol, and only it")
        if g["patrol"] is not None and g["patrol"] not in lvl["patrols"]:
            faults.append(f"{name}: guard {letter} walks patrol {g['patrol']!r}, which is not drawn")
        if cell not in reach:
            faults.append(f"{name}: guard {letter} cannot be reached from the start")
        if sees(rows, cell, g, start, g["idle"] != "static"):
            faults.append(f"{name}: guard {letter} sees the player's start")
        if g["idle"] == "static" and behind(cell, g) not in reach:
            spot = behind(cell, g)
            faults.append(f"{name}: nobody can stand behind guard {letter} (column {spot[0]}, row {spot[1]})")
    for pname, (points, _loop) in lvl["patrols"].items():
        if len(points) < 2:
            faults.append(f"{name}: patrol {pname!r} needs two points")
        for p in points:
            if p not in reach:
                faults.append(f"{name}: patrol {pname!r} point {p} is not on reachable floor")
            elif sees(rows, p, None, start, True):
                faults.append(f"{name}: patrol {pname!r} point {p} sees the player's start")
        # A round that ends walks straight back to its first point.
        for a, b in zip(points, points[1:] + points[:1]):
            if not line_clear(rows, a, b):
                faults.append(f"{name}: patrol {pname!r} leg {a} -> {b} crosses a wall or a prop")
    roomy = roomy_floor(rows, reach, start)
    targets = [(f"guard {k}", behind(placed[k], g) if g["idle"] == "static" else placed[k])
               for k, g in sorted(lvl["guards"].items()) if k in placed]
    targets += [("the exit", cell) for cell in cells(rows, "X")[:1]]
    targets += [(f"patrol {p!r}", point) for p, (points, _) in sorted(lvl["patrols"].items()) for point in points]
    for what, cell in targets:
        if cell in reach and cell not in roomy:
            faults.append(f"{name}: {what} (column {cell[0]}, row {cell[1]}) is reached only through a way one"
                          " tile wide; guards and the player need two")
    check_knife_order(lvl, rows, placed, start, reach, faults)
    exits = cells(rows, "X")
    if lvl["name"] != "Arene" or exits:
        if not exits:
            faults.append(f"{name}: no exit")
        if len(rectangles(rows, "X")) != 1:
            faults.append(f"{name}: the exit cells do not make one rectangle")
        if not lvl["exit"]:
            faults.append(f"{name}: the exit has no scene name")
        if not set(exits) <= reach:
            faults.append(f"{name}: the exit cannot be reached")
    spawns = cells(rows, "S")
    if lvl["name"] == "Arene" and len(spawns) < 2:
        faults.append(f"{name}: an arena needs several spawn points")
    for s in spawns:
        if s not in reach:
            faults.append(f"{name}: spawn point {s} cannot be reached")
        # A newcomer attacks on sight at once: the start is behind cover from every spawn.
        if sees(rows, s, None, start, True):
            faults.append(f"{name}: spawn point {s} sees the player's start")
    return rows


# ---- Map writing -------------------------------------------------------------------------------

def prop(name, kind, value):
    return {"name": name, "type": kind, "value": value}


def color_argb(rgb):
    return "#ff" + rgb.lstrip("#").lower()


def centre(cell):
    return (cell[0] + 0.5) * TILE, (cell[1] + 0.5) * TILE


class Objects:
    def __init__(self):
        self.list = []
        self.next_id = 1

    def add(self, **fields):
        obj = {"id": self.next_id, "name": "", "type": "", "rotation": 0, "visible": True,
               "x": 0, "y": 0, "width": 0, "height": 0}
        obj.update(fields)
        self.next_id += 1
        self.list.append(obj)
        return obj["id"]

    def point(self, name, kind, cell, rotation=0, properties=None):
        x, y = centre(cell)
        fields = {"name": name, "type": kind, "x": x, "y": y, "point": True, "rotation": rotation}
        if properties:
            fields["properties"] = properties
        return self.add(**fields)

    def rect(self, name, kind, rect, properties=None):
        c, r, w, h = rect
        fields = {"name": name, "type": kind, "x": c * TILE, "y": r * TILE, "width": w * TILE, "height": h * TILE}
        if properties:
            fields["properties"] = properties
        return self.add(**fields)

    def path(self, name, points, loop):
        x0, y0 = centre(points[0])
        shape = [{"x": centre(p)[0] - x0, "y": centre(p)[1] - y0} for p in points]
        return self.add(name=name, type="Patrol", x=x0, y=y0, **{"polygon" if loop else "polyline": shape})


def tile_layer(layer_id, name, data, w, h):
    return {"data": data, "height": h, "id": layer_id, "name": name, "opacity": 1, "type": "tilelayer",
            "visible": True, "width": w, "x": 0, "y": 0}


def build_map(lvl):
    rows = check(lvl)
    h, w = len(rows), len(rows[0])
    theme = lvl["theme"]
    floor = [0 if ch == " " else floor_gid(theme) for row in rows for ch in row]
    walls = [wall_gid(theme) if ch == "#" else 0 for row in rows for ch in row]
    objs = Objects()
    start = cells(rows, "P")[0]
    objs.point("Joueur", "Player", start)
    respawn = cells(rows, "R")
    objs.point("Retour", "Respawn", respawn[0] if respawn else start)
    patrol_ids = {pname: objs.path(pname, points, loop) for pname, (points, loop) in lvl["patrols"].items()}
    placed = {rows[r][c]: (c, r) for c, r in cells(rows, GUARD_LETTERS)}
    for letter in sorted(lvl["guards"]):
        g = lvl["guards"][letter]
        properties = [prop("weapon", "string", g["weapon"]), prop("idle", "string", g["idle"])]
        if g["patrol"]:
            properties.append(prop("patrol", "object", patrol_ids[g["patrol"]]))
        objs.point(f"Garde{letter}", "Guard", placed[letter], FACING[g["face"]], properties)
    for char, (kind, height) in PROPS.items():
        for i, rect in enumerate(rectangles(rows, char)):
            properties = [prop("prop", "string", kind)]
            if height is not None:
                properties.append(prop("height", "float", height))
            objs.rect(f"{kind.capitalize()}{i + 1}", "Prop", rect, properties)
    for rect in rectangles(rows, "X"):
        objs.rect("Sortie", "Exit", rect, [prop("sceneName", "string", lvl["exit"])])
    for i, cell in enumerate(cells(rows, "S")):
        # Spawned guards look towards the middle of the arena.
        dx, dy = w / 2 - cell[0], h / 2 - cell[1]
        rotation = round(math.degrees(math.atan2(dx, -dy))) % 360
        weapons = lvl["spawn_weapons"]
        properties = [prop("weapon", "string", weapons[i % len(weapons)])] if weapons else None
        objs.point(f"Apparition{i + 1}", "Spawn", cell, rotation, properties)
    floor_c, wall_c, top_c = lvl["palette"] or THEMES[theme]
    properties = [prop("title", "string", lvl["title"]), prop("theme", "string", theme),
                  prop("floorColor", "color", color_argb(floor_c)), prop("wallColor", "color", color_argb(wall_c)),
                  prop("wallTopColor", "color", color_argb(top_c)), prop("ambient", "string", lvl["ambient"])]
    for key, value in (lvl["navigation"] or {}).items():
        properties.append(prop(f"navigation.{key}", "float", value))
    return {
        "compressionlevel": -1, "height": h, "infinite": False,
        "layers": [tile_layer(1, "Sol", floor, w, h), tile_layer(2, "Murs", walls, w, h),
                   {"draworder": "topdown", "id": 3, "name": "Objets", "objects": objs.list, "opacity": 1,
                    "type": "objectgroup", "visible": True, "x": 0, "y": 0}],
        "nextlayerid": 4, "nextobjectid": objs.next_id, "orientation": "orthogonal",
        "properties": sorted(properties, key=lambda p: p["name"]), "renderorder": "right-down",
        "tiledversion": "1.8.2", "tileheight": TILE, "tilesets": [{"firstgid": 1, "source": "furtif.tsj"}],
        "tilewidth": TILE, "type": "map", "version": "1.8", "width": w,
    }


# ---- The tileset and its picture ---------------------------------------------------------------

def rgb(hex_colour):
    h = hex_colour.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def shade(colour, factor):
    return tuple(max(0, min(255, round(v * factor))) for v in colour)


def floor_pixel(base, x, y):
    if x == 0 or y == 0:
        return shade(base, 0.82)
    # A faint fixed speckle so a floor does not look like flat paint in the editor.
    speckle = ((x * 73 + y * 151) ^ (x * y * 29)) % 17
    return shade(base, 0.96 + speckle * 0.005)


def wall_pixel(side, top, x, y):
    rim = min(x, y, TILE - 1 - x, TILE - 1 - y)
    if rim < 2:
        return shade(side, 0.8)
    if rim < 5:
        return side
    return top


def tileset_picture():
    width, height = 2 * TILE, len(THEME_ORDER) * TILE
    pixels = [[(0, 0, 0)] * width for _ in range(height)]
    for t, theme in enumerate(THEME_ORDER):
        floor_c, side_c, top_c = (rgb(v) for v in THEMES[theme])
        for y in range(TILE):
            for x in range(TILE):
                pixels[t * TILE + y][x] = floor_pixel(floor_c, x, y)
                pixels[t * TILE + y][TILE + x] = wall_pixel(side_c, top_c, x, y)
    return width, height, pixels


def png(width, height, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def tileset(image_name, width, height):
    tiles = []
    for theme in THEME_ORDER:
        floor_c, side_c, top_c = THEMES[theme]
        tiles.append({"id": floor_gid(theme) - 1, "properties": [
            prop("color", "color", color_argb(floor_c)), prop("kind", "string", "floor")]})
        tiles.append({"id": wall_gid(theme) - 1, "properties": [
            prop("color", "color", color_argb(side_c)), prop("height", "float", WALL_HEIGHT),
            prop("kind", "string", "wall"), prop("topColor", "color", color_argb(top_c))]})
    return {"columns": 2, "image": image_name, "imageheight": height, "imagewidth": width, "margin": 0,
            "name": "furtif", "spacing": 0, "tilecount": 2 * len(THEME_ORDER), "tiledversion": "1.8.2",
            "tileheight": TILE, "tiles": tiles, "tilewidth": TILE, "type": "tileset", "version": "1.8"}


def encoded(document):
    return (json.dumps(document, ensure_ascii=False, indent=1) + "\n").encode("utf-8")


def outputs():
    """Every file of the levels folder, name -> bytes; exits naming each faulty level."""
    maps, faults = {}, []
    for lvl in LEVELS:
        try:
            maps[lvl["name"]] = build_map(lvl)
        except LevelFault as fault:
            faults.append(str(fault))
    if faults:
        sys.exit("make_levels: the levels are not written:\n" + "\n".join(faults))
    width, height, pixels = tileset_picture()
    files = {"furtif_tiles.png": png(width, height, pixels),
             "furtif.tsj": encoded(tileset("furtif_tiles.png", width, height))}
    files.update({f"{name}.tmj": encoded(document) for name, document in maps.items()})
    return files


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    args = sys.argv[1:]
    check_only = args[:1] == ["--check"]
    if check_only:
        args = args[1:]
    folder = pathlib.Path(args[0]) if args else root / "assets/levels"
    files = outputs()
    if check_only:
        stale = [name for name, data in files.items()
                 if not (folder / name).is_file() or (folder / name).read_bytes() != data]
        if stale:
            sys.exit(f"make_levels: {', '.join(stale)} in {folder} differ from the sketches; rerun scripts/make_levels.py")
        return
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in files.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
