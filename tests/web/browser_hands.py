"""Hands for the play in a real browser: fingers are DevTools touch events on the page, and the
world is read through the page's test hook, `window.furtif.dump()`.

The game's screen pixels (origin lower-left) are turned into the page's CSS pixels through the
canvas's place on the page and its drawing size, so the device pixel ratio and any safe-area
padding are accounted for.
"""
import json
import time

from world_view import WorldView

TAP_FINGER = 9
# A tap's finger stays down long enough for the game to see it in a frame of its own.
TAP_SECONDS = 0.08


class BrowserHands:
    def __init__(self, page, check=None):
        self.page = page
        self.check = check or (lambda: None)
        self.fingers = {}  # finger id -> (x, y) in CSS pixels
        self.screen = None
        self.canvas = None

    def look(self):
        self.page.pump(0)
        self.check()
        text = self.page.evaluate("window.furtif.dump()")
        if not isinstance(text, str) or not text.startswith("{"):
            raise AssertionError(f"window.furtif.dump() gave {str(text)[:80]!r}, not a world")
        view = WorldView(json.loads(text))
        self.screen = view.screen_size()
        self.canvas = self.page.evaluate(
            "(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
            " return [r.left, r.top, r.width, r.height]; })()")
        return view

    def css(self, x, y):
        if not self.screen or not self.canvas:
            self.look()
        left, top, width, height = self.canvas
        screen_w, screen_h = self.screen
        return (left + x * width / screen_w, top + (screen_h - y) * height / screen_h)

    def _points(self):
        return [{"x": x, "y": y, "id": finger, "radiusX": 4, "radiusY": 4, "force": 1}
                for finger, (x, y) in self.fingers.items()]

    def _touch(self, kind):
        self.page.call("Input.dispatchTouchEvent", type=kind, touchPoints=self._points())

    def down(self, finger, x, y):
        self.fingers[finger] = self.css(x, y)
        self._touch("touchStart")

    def move(self, finger, x, y):
        if finger not in self.fingers:
            return
        self.fingers[finger] = self.css(x, y)
        self._touch("touchMove")

    def up(self, finger):
        place = self.fingers.pop(finger, None)
        if place is None:
            return
        # Chromium lifts the points a touchEnd names, or every point when it names none.
        points = [{"x": place[0], "y": place[1], "id": finger}] if self.fingers else []
        self.page.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=points)

    def tap_at(self, x, y):
        self.down(TAP_FINGER, x, y)
        time.sleep(TAP_SECONDS)
        self.up(TAP_FINGER)

    def tap_control(self, view, path):
        if not view.shown(path):
            raise AssertionError(f"'{path}' is not on the screen to be tapped")
        self.tap_at(*view.screen_centre(path))

    def choose_entry(self, view, path, index):
        """Opens the drop-down with a tap, then taps its entry."""
        self.tap_control(view, path)
        time.sleep(2 * TAP_SECONDS)
        entry = view.dropdown_entries(path)[index]
        self.tap_at(entry[0] + entry[2] / 2, entry[1] + entry[3] / 2)
