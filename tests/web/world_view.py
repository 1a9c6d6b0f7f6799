"""What the browser test reads from a world dump (the JSON of `furtif sim --dump`, docs/sim.md):
objects by path, their components' fields, and where the UI puts a control on the screen.

Screen positions here are the game's: pixels of the drawing surface, origin lower-left, y up.
"""


class WorldView:
    def __init__(self, dump):
        self.dump = dump
        self.by_path = {o["path"]: o for o in dump.get("objects", [])}

    @property
    def scene_name(self):
        return self.dump.get("scene", {}).get("name")

    @property
    def scene_index(self):
        return self.dump.get("scene", {}).get("index")

    @property
    def frames(self):
        return self.dump.get("frames", 0)

    @property
    def preferences(self):
        return self.dump.get("preferences", {})

    def has(self, path):
        return path in self.by_path

    def object(self, path):
        try:
            return self.by_path[path]
        except KeyError:
            raise KeyError(f"no object '{path}' in scene '{self.scene_name}'") from None

    def shown(self, path):
        return path in self.by_path and self.by_path[path]["activeInHierarchy"]

    def component(self, path, kind):
        for c in self.object(path)["components"]:
            if c["type"] == kind:
                return c
        raise KeyError(f"object '{path}' has no component {kind}")

    def fields(self, path, kind):
        return self.component(path, kind)["fields"]

    def position(self, path):
        return self.object(path)["position"]

    def ground(self, path):
        """World (x, z) of an object."""
        p = self.position(path)
        return (p[0], p[2])

    def yaw(self, path):
        return self.object(path)["euler"][1]

    def first_with_component(self, kind, under=""):
        for o in self.dump.get("objects", []):
            if o["path"].startswith(under) and any(c["type"] == kind for c in o["components"]):
                return o["path"]
        raise KeyError(f"no object with a {kind} in scene '{self.scene_name}'")

    def screen_size(self):
        """The drawing surface in pixels, from any screen-space canvas (it stands at the centre)."""
        for o in self.dump.get("objects", []):
            if "/" not in o["path"] and any(c["type"] == "Canvas" for c in o["components"]):
                return (2.0 * o["position"][0], 2.0 * o["position"][1])
        raise KeyError(f"no canvas in scene '{self.scene_name}' to tell the screen's size")

    # --- UI rectangles -------------------------------------------------------------------------

    def _canvas_units(self, path):
        """Size of an element in its own units, and its pixels per unit: the canvas's scale
        times every element's own scale down to it (a panel that shrank to fit has one)."""
        obj = self.object(path)
        kinds = {c["type"]: c["fields"] for c in obj["components"]}
        if "Canvas" in kinds:
            return tuple(kinds["Canvas"]["size"]), obj["scale"][0]
        if "RectTransform" not in kinds:
            raise KeyError(f"object '{path}' is not a UI element")
        rect = kinds["RectTransform"]
        parent = path.rsplit("/", 1)[0] if "/" in path else None
        if parent is None:
            raise KeyError(f"UI element '{path}' is not under a canvas")
        (pw, ph), scale = self._canvas_units(parent)
        w = pw * (rect["anchorMax"][0] - rect["anchorMin"][0]) + rect["sizeDelta"][0]
        h = ph * (rect["anchorMax"][1] - rect["anchorMin"][1]) + rect["sizeDelta"][1]
        return (w, h), scale * obj["scale"][0]

    def screen_rect(self, path):
        """(x, y, width, height) of a UI element on the screen, as the front end hit-tests it."""
        (w, h), scale = self._canvas_units(path)
        rect = self.fields(path, "RectTransform")
        x, y = self.position(path)[0], self.position(path)[1]
        w, h = w * scale, h * scale
        return (x - rect["pivot"][0] * w, y - rect["pivot"][1] * h, w, h)

    def screen_centre(self, path):
        x, y, w, h = self.screen_rect(path)
        return (x + w / 2, y + h / 2)

    def dropdown_entries(self, path):
        """The rectangles of a drop-down's open list: below the control, each as tall as it,
        or above it when the screen ends first (as the front end lays it out)."""
        x, y, w, h = self.screen_rect(path)
        count = len(self.fields(path, "Dropdown")["options"])
        above = y - h * count < 0
        entries = []
        for i in range(count):
            step = h * (i + 1)
            entries.append((x, y + h + step - h if above else y - step, w, h))
        return entries

    def control_rects(self):
        """Rectangles of every shown button and drop-down: a finger that lands there is the UI's."""
        rects = []
        for o in self.dump.get("objects", []):
            if not o["activeInHierarchy"]:
                continue
            kinds = {c["type"]: c for c in o["components"]}
            control = kinds.get("Button") or kinds.get("Dropdown")
            if control and control["enabled"] and "RectTransform" in kinds:
                rects.append((o["path"], self.screen_rect(o["path"])))
        return rects
