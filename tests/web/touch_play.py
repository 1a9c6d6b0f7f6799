"""A person's way through the menu and the first level, with fingers only.

The play is written against "hands" (the browser's touches, or `furtif sim` for a rehearsal):
`look()` returns the world as it stands (a WorldView), `down/move/up(finger, x, y)` move
fingers in the game's screen pixels (origin lower-left), `tap_control(view, path)` and
`choose_entry(view, path, index)` use a button or a drop-down's list where the screen shows
them. Every wait is bounded in real seconds and in game frames, and a failure names its step.
"""
import math
import time

from level_route import LevelMap, Planner

JOYSTICK_FINGER = 0
# A drag of this share of the screen's height deflects the joystick fully (docs/bot.md).
DRAG_SHARE = 0.15
FRAME = 1.0 / 60.0


class StepFailed(Exception):
    pass


class Steps:
    """Names the step under way, so that a failure says where it happened."""

    def __init__(self, log=print):
        self.name = "start"
        self.log = log
        self.started = time.monotonic()
        self.times = []

    def begin(self, name):
        now = time.monotonic()
        if self.times:
            self.times[-1] = (self.times[-1][0], now - self.times[-1][1])
        self.times.append((name, now))
        self.name = name
        self.log(f"web test: {name}")

    def end(self):
        if self.times:
            self.times[-1] = (self.times[-1][0], time.monotonic() - self.times[-1][1])

    def fail(self, why):
        raise StepFailed(f"step '{self.name}': {why}")


def wait_until(hands, steps, what, predicate, seconds=30.0, game_seconds=30.0):
    """Looks at the world until `predicate(view)` holds; fails after `seconds` of real time or
    `game_seconds` of game frames, whichever comes first."""
    deadline = time.monotonic() + seconds
    view = hands.look()
    first_frame = view.frames
    while True:
        if predicate(view):
            return view
        if time.monotonic() > deadline:
            steps.fail(f"{what}: not within {seconds:.0f} s (scene '{view.scene_name}', frame {view.frames})")
        if (view.frames - first_frame) * FRAME > game_seconds:
            steps.fail(f"{what}: not within {game_seconds:.0f} s of game time (scene '{view.scene_name}', "
                       f"frame {view.frames})")
        view = hands.look()


def _inside(rect, x, y, margin=0.0):
    rx, ry, rw, rh = rect
    return rx - margin <= x <= rx + rw + margin and ry - margin <= y <= ry + rh + margin


class Joystick:
    """The on-screen joystick, held with one finger: it goes down where no control is, inside
    the area the joystick takes and the player does not aim from, and drags from there."""

    def __init__(self, hands, view):
        self.hands = hands
        width, height = view.screen_size()
        knob = view.first_with_component("LeftJoystick")
        area = _intersection(view.fields(knob, "LeftJoystick")["bottomLeft"],
                             view.fields("Player", "PlayerBehavior")["bottomLeft"],
                             {"x": 0.0, "y": 0.0, "width": width, "height": height})
        self.full = DRAG_SHARE * height
        controls = [rect for _, rect in view.control_rects()]
        self.rest, self.reach = _rest_point(area, controls, self.full, (0.25 * height, 0.3 * height))
        if self.reach < 0.3 * self.full:
            raise StepFailed(f"no room for the joystick: its area {area} leaves {self.reach:.0f} px clear of the "
                             f"controls")
        self.held = False

    def push(self, right, up, deflection):
        """Drags toward screen direction (right, up) by `deflection` of a full tilt (0..1)."""
        length = math.hypot(right, up)
        if length < 1e-6:
            return self.centre()
        distance = min(deflection * self.full, self.reach)
        x = self.rest[0] + right / length * distance
        y = self.rest[1] + up / length * distance
        if not self.held:
            # The knob starts where the finger lands: the drag comes in a later frame.
            self.hands.down(JOYSTICK_FINGER, *self.rest)
            self.held = True
            return
        self.hands.move(JOYSTICK_FINGER, x, y)

    def centre(self):
        if self.held:
            self.hands.move(JOYSTICK_FINGER, *self.rest)

    def release(self):
        if self.held:
            self.hands.up(JOYSTICK_FINGER)
            self.held = False


def _intersection(*rects):
    x0 = max(r["x"] for r in rects)
    y0 = max(r["y"] for r in rects)
    x1 = min(r["x"] + r["width"] for r in rects)
    y1 = min(r["y"] + r["height"] for r in rects)
    return (x0, y0, max(0.0, x1 - x0), max(0.0, y1 - y0))


def _rest_point(area, controls, full, preferred):
    """The point of `area` off every control with the most room around it (up to a full drag),
    the one nearest `preferred` among equals."""
    ax, ay, aw, ah = area
    best = None
    steps = 40
    for i in range(1, steps):
        for j in range(1, steps):
            x, y = ax + aw * i / steps, ay + ah * j / steps
            if any(_inside(rect, x, y, margin=0.04 * full) for rect in controls):
                continue
            room = min(x - ax, ax + aw - x, y - ay, ay + ah - y, full)
            key = (round(room), -math.hypot(x - preferred[0], y - preferred[1]))
            if best is None or key > best[0]:
                best = (key, (x, y), room)
    if best is None:
        return (ax + aw / 2, ay + ah / 2), 0.0
    return best[1], best[2]


def screen_direction(dx, dz):
    """A ground displacement seen on the screen: world +x is up, world -z is right."""
    return (-dz, dx)


class LevelPlay:
    def __init__(self, hands, steps, level_path):
        self.hands = hands
        self.steps = steps
        self.map = LevelMap(level_path)
        self.planner = Planner(self.map)

    # --- the menu ------------------------------------------------------------------------------

    def choose_level_one(self, view, while_asked=None):
        """Picks level 1 in the list and confirms it; `while_asked(view)`, if given, runs with the
        confirmation on the screen, before its OUI is tapped, and returns the view it leaves."""
        s, hands = self.steps, self.hands
        s.begin("level 1 chosen in the menu's list")
        listing = view.first_with_component("Dropdown", under="UI/Niveaux")
        options = view.fields(listing, "Dropdown")["options"]
        wanted = "NIVEAU 1"
        if wanted not in options:
            s.fail(f"the list '{listing}' offers {options}, not '{wanted}'")
        index = options.index(wanted)
        hands.choose_entry(view, listing, index)
        caption = view.fields(listing, "Dropdown")["captionText"]
        wait_until(hands, s, f"'{wanted}' in the list's caption",
                   lambda v: v.fields(listing, "Dropdown")["value"] == index
                   and v.fields(caption, "Text")["text"] == wanted, seconds=20, game_seconds=10)

        s.begin("level 1 confirmed with the play button")
        hands.tap_control(view, "UI/Niveaux/Jouer")
        dialog = "UI/ValidationNiveau"
        view = wait_until(hands, s, "the confirmation dialog", lambda v: v.shown(dialog) or v.scene_name == "Niveau1",
                          seconds=20, game_seconds=10)
        if view.scene_name != "Niveau1":
            if while_asked:
                view = while_asked(view)
            hands.tap_control(view, dialog + "/Oui")
        return wait_until(hands, s, "scene 'Niveau1' loaded", lambda v: v.scene_name == "Niveau1" and v.has("Player"),
                          seconds=60, game_seconds=20)

    # --- the level -----------------------------------------------------------------------------

    def walk(self, joystick, waypoints, what, arrive=0.3, stop_when=None, seconds=90.0, game_seconds=40.0):
        """Steers the player along `waypoints` (world x, z) with the joystick, easing off near
        each one; fails when it makes no headway."""
        s, hands = self.steps, self.hands
        deadline = time.monotonic() + seconds
        view = hands.look()
        first_frame = view.frames
        best = math.inf
        best_frame = view.frames
        index = 0
        while True:
            if stop_when and stop_when(view):
                return view
            here = view.ground("Player")
            target = waypoints[index]
            dx, dz = target[0] - here[0], target[1] - here[1]
            distance = math.hypot(dx, dz)
            last = index == len(waypoints) - 1
            if distance < (arrive if last else 0.6):
                if last:
                    joystick.centre()
                    return view
                index += 1
                best = math.inf
                continue
            if distance < best - 0.05:
                best, best_frame = distance, view.frames
            elif (view.frames - best_frame) * FRAME > 3.0:
                s.fail(f"{what}: the player stands at {_fmt(here)}, {distance:.2f} from waypoint {_fmt(target)}, "
                       f"and came no nearer for 3 s of game time")
            if time.monotonic() > deadline or (view.frames - first_frame) * FRAME > game_seconds:
                s.fail(f"{what}: not there in time; the player stands at {_fmt(here)}, waypoint {index + 1} of "
                       f"{len(waypoints)} {_fmt(target)} is {distance:.2f} away")
            # Slow near the last point, so a few frames between looks do not carry it past.
            deflection = min(0.8, max(0.25, distance * (0.35 if last else 0.8)))
            joystick.push(*screen_direction(dx, dz), deflection)
            view = hands.look()

    def knife_the_guard(self, view):
        s, hands = self.steps, self.hands
        s.begin("the joystick moves the player")
        guards = self.map.objects_of_type("Guard")
        if len(guards) != 1:
            s.fail(f"{self.map.path} has {len(guards)} guards; this play knows one")
        guard = "Enemies/" + guards[0]["name"]
        view = wait_until(hands, s, f"the guard '{guard}' in the world", lambda v: v.has(guard), seconds=20)
        joystick = Joystick(hands, view)
        start = view.ground("Player")
        yaw = math.radians(view.yaw(guard))
        ahead = (math.sin(yaw), math.cos(yaw))
        where = view.ground(guard)
        behind = (where[0] - 1.2 * ahead[0], where[1] - 1.2 * ahead[1])
        route = self.planner.route(start, behind)
        first = route[0]
        view = self.walk(joystick, route, "first steps",
                         stop_when=lambda v: math.dist(v.ground("Player"), start) > 1.0)
        if math.dist(view.ground("Player"), start) <= 1.0:
            s.fail(f"the player did not move: still at {_fmt(view.ground('Player'))} (first waypoint {_fmt(first)})")

        s.begin("the guard approached from behind")
        route = self.planner.route(view.ground("Player"), behind)
        view = self.walk(joystick, route, f"to 1.2 behind '{guard}'", arrive=0.3)
        joystick.release()
        view = wait_until(hands, s, "the player standing still",
                          lambda v: math.hypot(*v.fields("Player", "Rigidbody")["velocity"][::2]) < 0.01,
                          seconds=10, game_seconds=2)
        self._check_behind(view, guard)

        s.begin("the guard knifed with the fist button")
        score = view.preferences.get("Score", 0)
        for attempt in range(3):
            hands.tap_control(view, "HUD/Attack")
            try:
                view = wait_until(hands, s, "the guard down",
                                  lambda v: not v.has(guard) or v.fields(guard, "NPC_Enemy")["deadEnemy"] is False,
                                  seconds=15, game_seconds=1.5)
                break
            except StepFailed:
                if attempt == 2:
                    raise
                view = hands.look()
        view = wait_until(hands, s, "the score counting the kill", lambda v: v.preferences.get("Score", 0) > score,
                          seconds=15, game_seconds=3)
        return view, joystick

    def _check_behind(self, view, guard):
        here = view.ground("Player")
        there = view.ground(guard)
        to_guard = (there[0] - here[0], there[1] - here[1])
        distance = math.hypot(*to_guard)
        yaw = math.radians(view.yaw("Player"))
        facing = (math.cos(yaw), -math.sin(yaw))  # the player faces its local +x
        guard_yaw = math.radians(view.yaw(guard))
        guard_ahead = (math.sin(guard_yaw), math.cos(guard_yaw))
        if distance > 1.6:
            self.steps.fail(f"the player stopped {distance:.2f} from the guard, beyond the knife's 1.6")
        if (facing[0] * to_guard[0] + facing[1] * to_guard[1]) / distance < math.cos(math.radians(30)):
            self.steps.fail(f"the player at {_fmt(here)} does not face the guard at {_fmt(there)}")
        if guard_ahead[0] * -to_guard[0] + guard_ahead[1] * -to_guard[1] > 0:
            self.steps.fail(f"the player at {_fmt(here)} is in front of the guard at {_fmt(there)}, not behind")

    def reach_exit(self, view, joystick):
        s, hands = self.steps, self.hands
        s.begin("the exit reached")
        exits = self.map.objects_of_type("Exit")
        if len(exits) != 1:
            s.fail(f"{self.map.path} has {len(exits)} exits; this play knows one")
        exit_object = exits[0]
        goal = LevelMap.centre_of(exit_object)
        nxt = exit_object.get("sceneName") or "Niveau2"
        view = wait_until(hands, s, "the end section open",
                          lambda v: v.shown("Level/EndSection"), seconds=15, game_seconds=3)
        route = self.planner.route(view.ground("Player"), goal)
        loaded = lambda v: v.scene_name == nxt  # noqa: E731
        view = self.walk(joystick, route, "to the exit", arrive=0.3, stop_when=loaded)
        s.begin(f"scene '{nxt}' loaded")
        view = wait_until(hands, s, f"scene '{nxt}'", loaded, seconds=60, game_seconds=5)
        joystick.release()
        return view


def _fmt(p):
    return "(" + ", ".join(f"{v:.2f}" for v in p) + ")"
