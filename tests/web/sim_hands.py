"""Hands for a rehearsal of the browser test in `furtif sim`: the same play, fed as a script.

Each look runs the simulation again from the start for a few more frames (the same script and
seed give the same world, docs/sim.md), so the play sees the world with a lag of a few frames,
as it does in a browser. `furtif sim` has no front end to turn a tap into a button's press or a
list's choice, so those two go in as the script's `press` and `choose` actions.
"""
import json
import os
import subprocess

from world_view import WorldView


class SimHands:
    def __init__(self, furtif, workdir, scene=0, width=1071, height=2379, frames_per_look=4, dt=1.0 / 60.0,
                 seed=1, prefs=None, connectivity_url=None):
        self.furtif = furtif
        self.workdir = workdir
        self.scene = str(scene)
        self.frames_per_look = frames_per_look
        self.dt = dt
        self.seed = seed
        self.prefs = prefs or os.path.join(workdir, "preferences.sqlite3")
        # The game's own default address is on the internet: a rehearsal names a local one.
        self.connectivity = ["--connectivity-url", connectivity_url] if connectivity_url else []
        self.frame = 0
        orientation = "Portrait" if height >= width else "LandscapeLeft"
        self.actions = [{"frame": 1, "do": "screen", "width": width, "height": height, "orientation": orientation}]

    def _next(self, action):
        action["frame"] = self.frame + 1
        self.actions.append(action)

    def down(self, finger, x, y):
        self._next({"do": "touch", "id": finger, "phase": "Began", "x": x, "y": y})

    def move(self, finger, x, y):
        self._next({"do": "touch", "id": finger, "phase": "Moved", "x": x, "y": y})

    def up(self, finger):
        self._next({"do": "touch", "id": finger, "phase": "Ended"})

    def tap_control(self, view, path):
        self._next({"do": "press", "object": path})

    def choose_entry(self, view, path, index):
        self._next({"do": "choose", "object": path, "value": index})

    def look(self):
        self.frame += self.frames_per_look
        script = os.path.join(self.workdir, "rehearsal.json")
        dump = os.path.join(self.workdir, "rehearsal.dump.json")
        with open(script, "w", encoding="utf-8") as f:
            json.dump({"actions": self.actions}, f)
        if os.path.exists(self.prefs):
            os.remove(self.prefs)
        subprocess.run([self.furtif, "sim", "--scene", self.scene, "--frames", str(self.frame), "--dt", repr(self.dt),
                        "--seed", str(self.seed), "--prefs", self.prefs, "--script", script, "--dump", dump,
                        "--quiet", *self.connectivity], check=True, stdout=subprocess.DEVNULL, timeout=60)
        with open(dump, encoding="utf-8") as f:
            return WorldView(json.load(f))
