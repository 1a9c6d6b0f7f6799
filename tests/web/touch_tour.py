"""More of the game played with fingers: the shop and the options of the menu, the weapon
selector and the pause button of a level, and a death with the revive offer.

Written against the same hands as touch_play.py (a browser's touches, or `furtif sim`), so
tests/web/rehearse_in_sim.py can play it without a browser. What only a browser has (the ad
card, a hidden page, a blocked network, screenshots) comes in through `TourHooks`; the browser's
are in browser_tour.py.
"""
import math

from touch_play import FRAME, Joystick, StepFailed, _fmt, wait_until

SHOP = "UI/Boutique"
OPTIONS = "UI/Options"
MENU_PANEL = "UI/Niveaux"
BUY_DIALOG = "UI/ValidationAchat"
PAUSE_PANEL = "MenuNiveau/Pause"
REVIVE = "HUD/RestartPub"
ERROR_NOTICE = "HUD/Erreur"
MANAGER = ("Manager", "GameManager")
PLAYER = ("Player", "PlayerBehavior")
# The shop's entry that pays points for a video rather than selling a weapon.
VIDEO_ENTRY = "playVideo"
# The HUD's weapon buttons, by the name the preferences store ("Armes", "lastArme").
WEAPON_IMAGES = {"couteau": "HUD/Images/Img_knife", "gun": "HUD/Images/Img_gun",
                 "mitraillette": "HUD/Images/Img_mitraillette"}
WEAPON_NUMBERS = {"couteau": 0, "gun": 1, "mitraillette": 3}
# GameManager shows the revive offer this long after the first death of an attempt.
OFFER_SECONDS = 1.0


class TourHooks:
    """What only a browser has. The rehearsal in `furtif sim` keeps these: no pictures, and a
    video that finishes as soon as it is asked for (the headless ad service)."""

    def shot(self, name):
        pass

    def video(self, view, what):
        """A video was asked for by the tap just made; returns the world once it is over."""
        return view

    def check_passed(self, view, what):
        pass


class TouchTour:
    def __init__(self, hands, steps, hooks=None):
        self.hands = hands
        self.steps = steps
        self.hooks = hooks or TourHooks()

    def _tap(self, view, path):
        if not view.shown(path):
            self.steps.fail(f"'{path}' is not on the screen to be tapped (scene '{view.scene_name}')")
        x, y = view.screen_centre(path)
        width, height = view.screen_size()
        if not (0 <= x <= width and 0 <= y <= height):
            self.steps.fail(f"'{path}' has its centre at ({x:.0f}, {y:.0f}), off the {width:.0f} x {height:.0f} "
                            f"screen: no finger can reach it")
        self.hands.tap_control(view, path)

    def _button_of(self, view, path):
        """`path` when it is a button, else its shown child that is: a finger on the place gets it."""
        if any(c["type"] == "Button" for c in view.object(path)["components"]):
            return path
        for candidate in view.by_path:
            if candidate.startswith(path + "/") and view.shown(candidate) and any(
                    c["type"] == "Button" and c["enabled"] for c in view.object(candidate)["components"]):
                return candidate
        self.steps.fail(f"'{path}' has no button, nor any shown child with one")

    def _wait(self, what, predicate, seconds=20, game_seconds=10):
        return wait_until(self.hands, self.steps, what, predicate, seconds=seconds, game_seconds=game_seconds)

    def _settle(self, view, frames=6):
        """A few frames, so that what a tap set off has run its course."""
        first = view.frames
        return self._wait(f"{frames} more frames", lambda v: v.frames >= first + frames)

    # --- the shop ------------------------------------------------------------------------------

    def shop(self, view):
        s = self.steps
        s.begin("the shop opened from the menu (BOUTIQUE)")
        self._tap(view, MENU_PANEL + "/Boutique")
        view = self._wait("the shop shown", lambda v: v.shown(SHOP) and not v.shown(MENU_PANEL))
        menu = view.first_with_component("NewMenu")
        entries = view.fields(menu, "NewMenu")["Armes"]
        if VIDEO_ENTRY not in entries or "gun" not in entries:
            s.fail(f"the shop sells {entries}, without the pistol ('gun') or the video entry")
        self.hooks.shot("shop-portrait.png")

        s.begin("the shop steps through its weapons")
        view = self._step_to(view, menu, 2)
        view = self._step_to(view, menu, 1)
        view = self._step_to(view, menu, entries.index("gun"))

        s.begin("a weapon the score cannot pay for is refused")
        score = view.preferences.get("Score", 0)
        prices = view.fields(menu, "NewMenu")["Prix"]
        price = prices[entries.index("gun")]
        if score + price >= 0:
            s.fail(f"the score {score} already pays for the pistol ({price}): this play needs it short")
        self._tap(view, SHOP + "/Acheter")
        view = self._settle(view, 20)
        if view.shown(BUY_DIALOG) or view.preferences.get("Score", 0) != score:
            s.fail(f"with a score of {score} the pistol at {price} was offered for sale "
                   f"(dialog shown: {view.shown(BUY_DIALOG)}, score now {view.preferences.get('Score')})")

        video = entries.index(VIDEO_ENTRY)
        for watched in range(1, 4):
            s.begin(f"the shop's video pays points after the connectivity check ({watched})")
            view = self._step_to(view, menu, video)
            view = self._buy(view)
            view = self.hooks.video(view, "the shop's video")
            view = self._wait("the video's points counted",
                              lambda v: v.preferences.get("Score", 0) == score + prices[video])
            if view.fields(*MANAGER)["activePubFail"]:
                s.fail("the connectivity check failed (GameManager activePubFail) though the network answers")
            self.hooks.check_passed(view, "the shop's video")
            score = view.preferences["Score"]
            if score + price >= 0:
                break
        else:
            s.fail(f"three videos left the score at {score}, short of the pistol's {price}")

        s.begin("a weapon bought with the score")
        view = self._step_to(view, menu, entries.index("gun"))
        view = self._buy(view)
        view = self._wait("the score down by the price and the pistol among the weapons",
                          lambda v: v.preferences.get("Score", 0) == score + price
                          and "gun" in str(v.preferences.get("Armes", "")))
        view = self._wait("the price label saying it is bought",
                          lambda v: v.fields(SHOP + "/Prix", "Text")["text"] == "ACHETÉ")
        self.hooks.shot("shop-bought.png")

        s.begin("back to the menu from the shop")
        self._tap(view, SHOP + "/Retour")
        return self._wait("the menu's panel shown", lambda v: v.shown(MENU_PANEL) and not v.shown(SHOP))

    def _step_to(self, view, menu, index):
        """Taps < or > until the shop shows entry `index`, checking each step's picture and price."""
        entries = view.fields(menu, "NewMenu")["Armes"]
        for _ in range(len(entries) + 1):
            choix = view.fields(menu, "NewMenu")["choix"]
            if choix == index:
                return view
            arrow = SHOP + ("/Suivant" if index > choix else "/Precedent")
            self._tap(view, arrow)
            wanted = choix + (1 if index > choix else -1)
            view = self._wait(f"entry {wanted} ({entries[wanted]}) shown after a tap on '{arrow}'",
                              lambda v: v.fields(menu, "NewMenu")["choix"] == wanted
                              and entries[wanted] in (self._shop_picture(v), None))
            if self._shop_picture(view) != entries[wanted]:
                self.steps.fail(f"the shop shows the picture '{self._shop_picture(view)}' for entry '{entries[wanted]}'")
            price = view.fields(menu, "NewMenu")["Prix"][wanted]
            label = view.fields(SHOP + "/Prix", "Text")["text"]
            if label not in (f"PRIX : {price}", "ACHETÉ"):
                self.steps.fail(f"the price of '{entries[wanted]}' reads '{label}', not 'PRIX : {price}'")
        self.steps.fail(f"the shop's arrows did not reach entry {index}")

    @staticmethod
    def _shop_picture(view):
        for slot in (SHOP + "/Image1", SHOP + "/Image2"):
            if view.shown(slot):
                return view.fields(slot, "Image")["sprite"]
        return None

    def _buy(self, view):
        self._tap(view, SHOP + "/Acheter")
        view = self._wait("the purchase's confirmation", lambda v: v.shown(BUY_DIALOG))
        self._tap(view, BUY_DIALOG + "/Oui")
        return self._wait("the confirmation gone", lambda v: not v.shown(BUY_DIALOG))

    # --- the options ---------------------------------------------------------------------------

    def options(self, view):
        s = self.steps
        s.begin("the options opened from the menu (OPTIONS)")
        self._tap(view, MENU_PANEL + "/Options")
        view = self._wait("the options shown", lambda v: v.shown(OPTIONS) and not v.shown(MENU_PANEL))
        self.hooks.shot("options-portrait.png")

        s.begin("the general volume turned down by touch")
        before = self._stored_volume(view)
        self._tap(view, OPTIONS + "/VolumeMoins")
        wanted = round(before - 0.1, 2)
        label = f"{round(wanted * 100)} %"
        view = self._wait(f"the volume at {wanted:.2f} and its label '{label}'",
                          lambda v: self._stored_volume(v) == wanted
                          and v.fields(OPTIONS + "/VolumeValeur", "Text")["text"] == label)

        s.begin("back to the menu from the options")
        self._tap(view, OPTIONS + "/Retour")
        view = self._wait("the menu's panel shown", lambda v: v.shown(MENU_PANEL) and not v.shown(OPTIONS))
        return view, wanted

    @staticmethod
    def _stored_volume(view):
        """The stored general volume; absent is full (docs/options.md)."""
        text = view.preferences.get("options.masterVolume")
        return 1.0 if text is None else round(float(text), 2)

    # --- a level's controls --------------------------------------------------------------------

    def weapons(self, view):
        s = self.steps
        s.begin("the weapon selector opened from its summary")
        view = self._wait("the selector folded into its summary (lower right)",
                          lambda v: v.shown("HUD/Summary/AllSelector") and not v.shown(WEAPON_IMAGES["gun"]),
                          game_seconds=5)
        self._tap(view, self._button_of(view, "HUD/Summary"))
        view = self._wait("the weapons' row shown", lambda v: all(v.shown(p) for p in WEAPON_IMAGES.values()))
        self.hooks.shot("weapons-portrait.png")

        s.begin("a weapon not bought cannot be taken")
        self._tap(view, WEAPON_IMAGES["mitraillette"])
        view = self._settle(view, 12)
        if view.fields(*PLAYER)["currentWeapon"] != WEAPON_NUMBERS["couteau"]:
            s.fail(f"the player holds weapon {view.fields(*PLAYER)['currentWeapon']} after a tap on the "
                   f"machine gun, which was never bought")

        for name, what in (("gun", "the pistol"), ("couteau", "the knife")):
            s.begin(f"{what} taken from the selector")
            if not view.shown(WEAPON_IMAGES[name]):
                self._tap(view, self._button_of(view, "HUD/Summary"))
                view = self._wait("the weapons' row shown", lambda v: v.shown(WEAPON_IMAGES[name]))
            self._tap(view, WEAPON_IMAGES[name])
            view = self._wait(f"the player holding {what}",
                              lambda v: v.fields(*PLAYER)["currentWeapon"] == WEAPON_NUMBERS[name]
                              and v.preferences.get("lastArme") == name)
        return view

    def pause(self, view):
        s = self.steps
        s.begin("the pause button (II) pauses the game")
        self._tap(view, "HUD/BoutonPause")
        view = self._wait("time stopped and the pause panel shown",
                          lambda v: v.dump.get("timeScale") == 0.0 and v.shown(PAUSE_PANEL))
        view = self.check_paused(view)
        self.hooks.shot("pause-portrait.png")
        return self.resume(view)

    def check_paused(self, view):
        """Frames go on while game time stands still."""
        first_frame, first_time = view.frames, view.dump.get("time")
        view = self._wait("frames going on under the pause", lambda v: v.frames >= first_frame + 10)
        if view.dump.get("time") != first_time:
            self.steps.fail(f"game time moved from {first_time} to {view.dump.get('time')} under the pause")
        return view

    def resume(self, view):
        self.steps.begin("the game resumed by touch (REPRENDRE)")
        self._tap(view, PAUSE_PANEL + "/Reprendre")
        view = self._wait("time running and the pause panel gone",
                          lambda v: v.dump.get("timeScale") == 1.0 and not v.shown(PAUSE_PANEL))
        first = view.dump.get("time")
        return self._wait("game time moving", lambda v: v.dump.get("time", 0) > first + 5 * FRAME)

    def to_menu(self, view):
        self.steps.begin("back to the menu from the pause panel (MENU PRINCIPAL)")
        self._tap(view, "HUD/BoutonPause")
        view = self._wait("the pause panel shown", lambda v: v.shown(PAUSE_PANEL))
        self._tap(view, PAUSE_PANEL + "/Menu")
        return self._wait("the menu with its list of levels filled",
                          lambda v: v.scene_index == 0 and v.shown(MENU_PANEL + "/Jouer")
                          and v.fields(v.first_with_component("Dropdown", under=MENU_PANEL), "Dropdown")["options"],
                          seconds=60, game_seconds=20)

    # --- death and the revive offer ------------------------------------------------------------

    def killed_by_the_guard(self, view, level, guard, what):
        """Walks into the guard's sight (it sees 120 degrees either side of ahead), three steps
        off its shoulder where the floor is clear, and waits there to be killed."""
        s = self.steps
        s.begin(f"a guard kills the player ({what})")
        view = self._wait("the joystick's corner laid out (the player's first frame)", _joystick_ready)
        try:
            joystick = Joystick(self.hands, view)
        except StepFailed as e:
            s.fail(str(e))
        yaw = view.yaw(guard)
        where = view.ground(guard)
        spot = None
        for turn in (75, -75, 45, -45, 100, -100, 0):
            heading = math.radians(yaw + turn)
            point = (where[0] + 3.0 * math.sin(heading), where[1] + 3.0 * math.cos(heading))
            if level.planner.clear_line(where, point):
                spot = point
                break
        if spot is None:
            s.fail(f"no clear floor within sight of '{guard}' at {_fmt(where)} to stand in")
        dead = lambda v: not v.component("Player", "PlayerBehavior")["enabled"]  # noqa: E731
        route = level.planner.route(view.ground("Player"), spot)
        view = level.walk(joystick, route, f"into the sight of '{guard}'", arrive=0.6, stop_when=dead)
        joystick.release()
        view = self._wait("the player killed", dead, seconds=40, game_seconds=15)
        if view.fields(*MANAGER)["deadPub"] != 1:
            s.fail(f"the manager counts {view.fields(*MANAGER)['deadPub']} deaths, not 1")
        return view

    def die_and_see_the_offer(self, view, level, what, check_passes):
        """Killed by the level's guard; the offer's connectivity check must pass or fail as told."""
        view = self.killed_by_the_guard(view, level, guard_of(level), what)
        view = self.revive_offer(view, what)
        failed = view.fields(*MANAGER)["activePubFail"]
        if failed == check_passes:
            self.steps.fail(f"the connectivity check {'failed' if failed else 'passed'} (GameManager activePubFail "
                            f"{str(failed).lower()}); it should have {'passed' if check_passes else 'failed'}")
        return view

    def revive_offer(self, view, what):
        """Waits for the offer that follows a first death; returns it with the frame of the death."""
        s = self.steps
        s.begin(f"the revive offer after the death ({what})")
        died = view.frames
        view = self._wait("the video button of the revive offer", lambda v: v.shown(REVIVE),
                          seconds=30, game_seconds=3)
        waited = (view.frames - died) * FRAME
        # The look that saw the death may come a few frames after it.
        if waited < OFFER_SECONDS - 0.1:
            s.fail(f"the offer came {waited:.2f} s after the death, before the game's {OFFER_SECONDS:.0f} s")
        for path in ("HUD/TextPub", "HUD/RestartMessage"):
            if not view.shown(path):
                s.fail(f"the revive offer lacks '{path}'")
        # Its parts pop to twice their size and spring back: the offer as it stays.
        return self._wait("the offer's pops over", lambda v: all(
            abs(v.object(p)["scale"][0] - 1.0) < 1e-3 for p in ("HUD/TextPub", "HUD/RestartMessage", REVIVE)),
            game_seconds=3)

    def watch_the_video(self, view, what):
        self._tap(view, REVIVE)
        view = self._wait("the offer gone after the tap", lambda v: not v.shown(REVIVE))
        return self.hooks.video(view, what)

    def revived(self, view):
        s = self.steps
        s.begin("the revived player appears")
        view = self._wait("a living player and the offer over",
                          lambda v: v.has("Player") and v.component("Player", "PlayerBehavior")["enabled"]
                          and not v.fields(*MANAGER)["activePub"], seconds=20, game_seconds=3)
        respawn = view.ground("Respawn")
        if math.dist(view.ground("Player"), respawn) > 1.0:
            s.fail(f"the revived player stands at {_fmt(view.ground('Player'))}, not at the respawn point {_fmt(respawn)}")
        return view

    def reloaded_with_notice(self, view, before):
        """After a failed check and the video's tap, the level starts again with the error notice."""
        s = self.steps
        s.begin("the level reloaded with the error notice")
        start = view.frames
        view = self._wait("the error notice over a fresh level",
                          lambda v: v.shown(ERROR_NOTICE) and v.has("Player")
                          and v.component("Player", "PlayerBehavior")["enabled"]
                          and v.fields(*MANAGER)["deadPub"] == 0, seconds=60, game_seconds=5)
        if view.preferences.get("Erreur404") != "false":
            s.fail(f"the stored notice flag Erreur404 is {view.preferences.get('Erreur404')!r} after the level "
                   f"showed it, not 'false'")
        if math.dist(view.ground("Player"), before) > 1.0:
            s.fail(f"the player stands at {_fmt(view.ground('Player'))} {view.frames - start} frames after the "
                   f"reload, not at the level's start {_fmt(before)}")
        return view


def _joystick_ready(view):
    knob = view.first_with_component("LeftJoystick")
    return all(view.fields(path, kind)["bottomLeft"]["width"] > 0
               for path, kind in ((knob, "LeftJoystick"), ("Player", "PlayerBehavior")))


def guard_of(level):
    guards = level.map.objects_of_type("Guard")
    if len(guards) != 1:
        raise StepFailed(f"{level.map.path} has {len(guards)} guards; this play knows one")
    return "Enemies/" + guards[0]["name"]

