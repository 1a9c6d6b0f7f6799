"""Routes across a level for the browser test, worked out from the level's Tiled map.

The map is read as the game imports it: one tile is one world unit, a tile at column c, row r
covers world x in [-(r+1), -r] and z in [-(c+1), -c] (Tiled's right is the screen's right, world
-z; Tiled's down is the screen's down, world -x). Wall tiles and props block; the floor is cut
into quarter-unit cells kept clear of both by a player's width, and a route is the shortest walk
over those cells (eight ways), pulled straight wherever the straight line stays on clear cells.
"""
import heapq
import json
import math

CELL = 0.25
# The player's capsule is 0.45 wide: a little more keeps it off the corners it would catch on.
CLEARANCE = 0.6


class LevelError(Exception):
    pass


def _layers(level, kind):
    for layer in level.get("layers", []):
        if layer.get("type") == kind:
            yield layer


class LevelMap:
    """The blocked areas of one map, in tile units (x across, y down), and its named objects."""

    def __init__(self, path):
        self.path = path
        with open(path, encoding="utf-8") as f:
            level = json.load(f)
        try:
            self.columns = int(level["width"])
            self.rows = int(level["height"])
            tile_w = float(level["tilewidth"])
            tile_h = float(level["tileheight"])
        except (KeyError, TypeError, ValueError) as e:
            raise LevelError(f"{path}: the map has no usable width, height or tile size ({e})") from e
        self.blocks = []  # (x0, y0, x1, y1) rectangles in tiles
        self.objects = []
        for layer in _layers(level, "tilelayer"):
            if layer.get("name") != "Murs":
                continue
            data = layer.get("data", [])
            for i, gid in enumerate(data):
                if gid:
                    c, r = i % self.columns, i // self.columns
                    self.blocks.append((c, r, c + 1, r + 1))
        for layer in _layers(level, "objectgroup"):
            for obj in layer.get("objects", []):
                x, y = obj.get("x", 0) / tile_w, obj.get("y", 0) / tile_h
                w, h = obj.get("width", 0) / tile_w, obj.get("height", 0) / tile_h
                entry = {"name": obj.get("name", ""), "type": obj.get("type") or obj.get("class", ""),
                         "x": x, "y": y, "width": w, "height": h}
                for prop in obj.get("properties", []):
                    entry.setdefault(prop.get("name"), prop.get("value"))
                self.objects.append(entry)
                if entry["type"] == "Prop":
                    self.blocks.append((x, y, x + w, y + h))
        if not self.blocks:
            raise LevelError(f"{path}: no wall layer 'Murs' with walls in it")

    def object_named(self, name):
        for obj in self.objects:
            if obj["name"] == name:
                return obj
        raise LevelError(f"{self.path}: no object named '{name}'")

    def objects_of_type(self, kind):
        return [o for o in self.objects if o["type"] == kind]

    @staticmethod
    def centre_of(obj):
        """World (x, z) of an object's centre (a point object's own place)."""
        return to_world(obj["x"] + obj["width"] / 2, obj["y"] + obj["height"] / 2)


def to_world(tx, ty):
    return (-ty, -tx)


def to_tiles(x, z):
    return (-z, -x)


class Planner:
    def __init__(self, level_map, clearance=CLEARANCE):
        self.map = level_map
        self.cols = int(math.ceil(level_map.columns / CELL))
        self.rows = int(math.ceil(level_map.rows / CELL))
        self.free = [[self._clear((c + 0.5) * CELL, (r + 0.5) * CELL, clearance) for c in range(self.cols)]
                     for r in range(self.rows)]

    def _clear(self, tx, ty, clearance):
        for x0, y0, x1, y1 in self.map.blocks:
            dx = max(x0 - tx, 0.0, tx - x1)
            dy = max(y0 - ty, 0.0, ty - y1)
            if dx * dx + dy * dy < clearance * clearance:
                return False
        return True

    def _cell(self, x, z):
        tx, ty = to_tiles(x, z)
        return (min(max(int(ty / CELL), 0), self.rows - 1), min(max(int(tx / CELL), 0), self.cols - 1))

    def _centre(self, cell):
        r, c = cell
        return to_world((c + 0.5) * CELL, (r + 0.5) * CELL)

    def _nearest_free(self, cell):
        if self.free[cell[0]][cell[1]]:
            return cell
        best = None
        for r in range(self.rows):
            for c in range(self.cols):
                if self.free[r][c]:
                    d = (r - cell[0]) ** 2 + (c - cell[1]) ** 2
                    if best is None or d < best[0]:
                        best = (d, (r, c))
        if best is None or best[0] > (1.5 / CELL) ** 2:
            raise LevelError(f"{self.map.path}: no clear floor near world {self._centre(cell)}")
        return best[1]

    def clear_line(self, a, b):
        steps = max(2, int(math.dist(a, b) / (CELL / 2)))
        for i in range(steps + 1):
            t = i / steps
            r, c = self._cell(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)
            if not self.free[r][c]:
                return False
        return True

    def route(self, start, goal):
        """World (x, z) waypoints from `start` to `goal`, `goal` last."""
        s = self._nearest_free(self._cell(*start))
        g = self._nearest_free(self._cell(*goal))
        came = {s: None}
        cost = {s: 0.0}
        frontier = [(0.0, s)]
        while frontier:
            _, cell = heapq.heappop(frontier)
            if cell == g:
                break
            r, c = cell
            for dr in (-1, 0, 1):
                for dc in (-1, 0, 1):
                    if not (dr or dc):
                        continue
                    n = (r + dr, c + dc)
                    if not (0 <= n[0] < self.rows and 0 <= n[1] < self.cols) or not self.free[n[0]][n[1]]:
                        continue
                    # No cutting a corner between two blocked cells.
                    if dr and dc and not (self.free[r + dr][c] and self.free[r][c + dc]):
                        continue
                    step = cost[cell] + math.hypot(dr, dc)
                    if step < cost.get(n, math.inf):
                        cost[n] = step
                        came[n] = cell
                        heapq.heappush(frontier, (step + math.hypot(n[0] - g[0], n[1] - g[1]), n))
        if g not in came:
            raise LevelError(f"{self.map.path}: no walk from world {start} to {goal}")
        cells = []
        cell = g
        while cell is not None:
            cells.append(cell)
            cell = came[cell]
        cells.reverse()
        points = [self._centre(c) for c in cells[1:-1]] + [goal]
        return self._pulled(start, points)

    def _pulled(self, start, points):
        # Keep a point only when the line from the last kept one past it would leave the clear floor.
        kept = []
        here = start
        i = 0
        while i < len(points):
            j = len(points) - 1
            while j > i and not self.clear_line(here, points[j]):
                j -= 1
            kept.append(points[j])
            here = points[j]
            i = j + 1
        return kept
