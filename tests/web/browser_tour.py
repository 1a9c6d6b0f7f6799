"""The rest of the game played with fingers in the browser, after the first level: the shop and
the options of the menu (kept across a reload), the weapon selector and the pause button of a
level, the page hidden in the middle of a move, and two deaths whose revive offers run the
connectivity check through the page's fetch, once against the site's ping.txt (it passes) and
once with ping.txt blocked (it fails).

The touches themselves are touch_tour.py's, shared with the rehearsal in `furtif sim`; this
module adds what only a browser has: the ad card, the second tab that hides the page, DevTools'
blocking of a request, the page's record of its last fetch, and screenshots.
"""
import json
import math
import os
import time

from touch_play import Joystick, LevelPlay, StepFailed, wait_until
from touch_tour import MANAGER, PAUSE_PANEL, TouchTour, TourHooks

PING = "ping.txt"
SHOWING = "' showing"
CLOSED = "' closed: "


def ad_close_centre(width, height):
    """The centre of the ad card's close control in game pixels (origin lower-left): a square of
    12 % of the shorter side (32 to 96 pixels), a quarter of its size in from the top right
    corner, as front/AdCard.cpp lays it out."""
    size = min(max(min(width, height) * 0.12, 32.0), 96.0)
    return (width - size * 1.25 + size / 2, height - size * 1.25 + size / 2)


def _count(view, marker):
    return sum(1 for line in view.dump.get("log", []) if "ads: video" in line and marker in line)


class BrowserHooks(TourHooks):
    def __init__(self, test):
        self.test = test
        self.cards = 0

    def shot(self, name):
        self.test.shot(name)

    def video(self, view, what):
        """The ad card: up after the tap, deaf to a tap outside its close control, closed by a
        tap on it (before its countdown ends, so the video counts as skipped)."""
        hands, steps = self.test.hands, self.test.steps
        view = wait_until(hands, steps, f"the ad card of {what} up",
                          lambda v: _count(v, SHOWING) > _count(v, CLOSED), seconds=20, game_seconds=5)
        self.cards += 1
        if self.cards == 1:
            self.shot("ad-card.png")
        width, height = view.screen_size()
        closed = _count(view, CLOSED)
        hands.tap_at(width * 0.5, height * 0.3)
        first = view.frames
        view = wait_until(hands, steps, "frames after a tap on the card", lambda v: v.frames >= first + 10,
                          seconds=20, game_seconds=5)
        if _count(view, CLOSED) != closed:
            steps.fail(f"a tap in the middle of the ad card closed it ({what}); only its close control may")
        hands.tap_at(*ad_close_centre(width, height))
        view = wait_until(hands, steps, f"the ad card of {what} closed by a tap on its close control",
                          lambda v: _count(v, CLOSED) > closed, seconds=20, game_seconds=5)
        return view

    def last_fetch(self):
        return self.test.page.evaluate("Module.furtifLastFetch ? [Module.furtifLastFetch.finalUrl,"
                                       " Module.furtifLastFetch.error] : null")

    def check_passed(self, view, what):
        fetched = self.last_fetch()
        if not fetched or not fetched[0].endswith("/" + PING) or fetched[1]:
            self.test.steps.fail(f"the connectivity check of {what} did not reach the site's {PING} "
                                 f"(Module.furtifLastFetch: {fetched})")
        answers = [status for url, status in self.test.network_answers if url.endswith("/" + PING)]
        if not answers or answers[-1] != 200:
            self.test.steps.fail(f"the network saw no 200 answer to {PING} for {what} (answers: {answers})")


class HeldAnswer:
    """Holds the page's request of ping.txt for a while (DevTools' Fetch domain), to see that the
    game's frames stand still while the connectivity check waits for its answer, and go on after."""

    def __init__(self, page, seconds=1.0):
        self.page = page
        self.seconds = seconds
        self.paused = []
        self.held = None  # (real time, game frame) when the held request was first seen
        self.frames = None  # (frame then, frame at the release)
        page.on("Fetch.requestPaused", lambda p: self.paused.append(p["requestId"]))

    def __enter__(self):
        self.page.call("Fetch.enable", patterns=[{"urlPattern": "*/" + PING, "requestStage": "Request"}])
        return self

    def __exit__(self, *exc):
        self.release()
        self.page.call("Fetch.disable")

    def tick(self):
        """Called at every look: releases the request once it has been held long enough."""
        if not self.paused or self.frames:
            return
        # The page's hook answers while the game's frame is suspended: it runs between frames' work.
        frames = json.loads(self.page.evaluate("window.furtif.dump()"))["frames"]
        if self.held is None:
            self.held = (time.monotonic(), frames)
        elif time.monotonic() - self.held[0] >= self.seconds:
            self.frames = (self.held[1], frames)
            self.release()

    def release(self):
        while self.paused:
            self.page.call("Fetch.continueRequest", requestId=self.paused.pop())


class BrowserTour:
    def __init__(self, test, portrait, level_path):
        self.test = test
        self.page = test.page
        self.steps = test.steps
        self.hands = test.hands
        self.portrait = portrait
        self.level_path = level_path
        self.hooks = BrowserHooks(test)
        self.touches = TouchTour(self.hands, self.steps, self.hooks)
        test.network_answers = []
        self.requests = {}
        self.refused = []
        page = self.page
        page.on("Network.requestWillBeSent", lambda p: self.requests.__setitem__(p["requestId"], p["request"]["url"]))
        page.on("Network.responseReceived",
                lambda p: test.network_answers.append((p["response"]["url"], p["response"]["status"])))
        page.on("Network.loadingFailed", lambda p: self.refused.append(
            (self.requests.get(p["requestId"], "?"), p.get("blockedReason") or p.get("errorText"))))

    def play(self, view):
        """From the menu, with the network on; ends in the menu."""
        view = self.upright(view)
        view = self.touches.shop(view)
        view, volume = self.touches.options(view)
        view = self.kept_across_a_reload(view, volume)
        level = LevelPlay(self.hands, self.steps, self.level_path)
        view = level.choose_level_one(view)
        start = view.ground("Player")
        view = self.touches.weapons(view)
        view = self.touches.pause(view)
        view = self.hidden_page(view)
        view = self.check_held(view, level)
        self.hooks.check_passed(view, "the revive offer")
        self.shot("revive-offer.png")
        view = self.touches.watch_the_video(view, "the revive")
        view = self.touches.revived(view)
        view = self.touches.to_menu(view)
        view = level.choose_level_one(view)
        view = self.failing_check(view, level, start)
        return self.touches.to_menu(view)

    def shot(self, name):
        self.test.shot(name)

    def upright(self, view):
        self.steps.begin("the phone upright again for the menus")
        self.page.call("Emulation.setDeviceMetricsOverride", **self.portrait)
        return wait_until(self.hands, self.steps, "the game's screen upright",
                          lambda v: v.screen_size()[1] > v.screen_size()[0], seconds=20, game_seconds=10)

    def kept_across_a_reload(self, view, volume):
        s = self.steps
        s.begin("the purchase and the volume kept across a reload")
        armes = view.preferences.get("Armes")
        score = view.preferences.get("Score")
        self.test.wait_page("the store in the browser's lasting storage", "Module.furtifStorage === 'persistent'", 20)
        # The store reaches IndexedDB within about a second of a write.
        first = view.frames
        wait_until(self.hands, s, "frames after the writes", lambda v: v.frames >= first + 30, seconds=20)
        time.sleep(1.2)
        self.test.reload()
        view = self.test.open_page("after the shop and the options")
        s.begin("the purchase and the volume read back after the reload")
        kept = view.preferences
        if kept.get("Armes") != armes or kept.get("Score") != score:
            s.fail(f"before the reload the weapons were {armes!r} and the score {score}; after it "
                   f"{kept.get('Armes')!r} and {kept.get('Score')}")
        if kept.get("options.masterVolume") is None or abs(float(kept["options.masterVolume"]) - volume) > 1e-6:
            s.fail(f"the general volume was {volume:.2f} before the reload and is "
                   f"{kept.get('options.masterVolume')!r} after it")
        return view

    # --- the page hidden -----------------------------------------------------------------------

    def hidden_page(self, view):
        s, hands, page = self.steps, self.hands, self.page
        s.begin("a finger on the joystick moves the player")
        try:
            joystick = Joystick(hands, view)
        except StepFailed as e:
            s.fail(str(e))
        knob = view.first_with_component("LeftJoystick")
        joystick.push(0.0, 1.0, 0.8)
        joystick.push(0.0, 1.0, 0.8)
        view = wait_until(hands, s, "the joystick held and the player moving",
                          lambda v: not v.fields(knob, "LeftJoystick")["Released"]
                          and _speed(v) > 0.5, seconds=20, game_seconds=3)

        s.begin("the page hidden behind a second tab")
        me = page.call("Target.getTargetInfo")["targetInfo"]["targetId"]
        other = page.call("Target.createTarget", url="about:blank")["targetId"]
        try:
            self.test.wait_page("the page hidden (document.visibilityState)",
                                "document.visibilityState === 'hidden'", 10)
            # A phone's browser runs no frames for a hidden page: what the game heard waits for the next.
            time.sleep(0.3)
        finally:
            page.call("Target.activateTarget", targetId=me)
            page.call("Target.closeTarget", targetId=other)
        self.test.wait_page("the page shown again", "document.visibilityState === 'visible'", 10)

        s.begin("the hidden page paused the game and let go of the joystick")
        view = wait_until(hands, s, "time stopped, the pause panel shown and the joystick let go",
                          lambda v: v.dump.get("timeScale") == 0.0 and v.shown(PAUSE_PANEL)
                          and v.fields(knob, "LeftJoystick")["Released"], seconds=20, game_seconds=5)
        view = self.touches.check_paused(view)
        # The finger the game let go of lifts from the glass now; the game must take no notice.
        joystick.release()
        view = self.touches.resume(view)
        first = view.frames
        view = wait_until(hands, s, "frames after the resume", lambda v: v.frames >= first + 20, seconds=20)
        if _speed(view) > 0.01 or not view.fields(knob, "LeftJoystick")["Released"]:
            s.fail(f"after the resume the player moves at {_speed(view):.2f} (joystick released: "
                   f"{view.fields(knob, 'LeftJoystick')['Released']}): the finger from before the hiding still counts")
        return view

    # --- the connectivity check waiting -------------------------------------------------------

    def check_held(self, view, level):
        """The revive offer's check with its answer held back a second: the frames wait for it."""
        hands = self.hands
        checks = hands.check
        with HeldAnswer(self.page) as held:
            hands.check = lambda: (checks(), held.tick())
            try:
                view = self.touches.die_and_see_the_offer(view, level, "the check passes", check_passes=True)
            finally:
                hands.check = checks
        if not held.frames:
            self.steps.fail(f"the connectivity check's request of {PING} was never seen waiting for its answer")
        before, after = held.frames
        if after != before:
            self.steps.fail(f"the game ran frames {before} to {after} while its connectivity check waited "
                            f"{held.seconds:.0f} s for an answer: the check does not hold the frame")
        self.steps.log(f"web test:   the game's frame {before} waited {held.seconds:.0f} s for {PING}'s answer")
        return view

    # --- the connectivity check failing --------------------------------------------------------

    def failing_check(self, view, level, start):
        page, faults = self.page, self.test.faults
        self.steps.begin("ping.txt blocked in the browser")
        page.call("Network.setBlockedURLs", urls=["*/" + PING])
        faults.allowed.append(PING)
        try:
            view = self.touches.die_and_see_the_offer(view, level, "the check fails", check_passes=False)
            fetched = self.hooks.last_fetch()
            if not fetched or not fetched[1]:
                self.steps.fail(f"the failed check left no reason in Module.furtifLastFetch: {fetched}")
            blocked = [why for url, why in self.refused if url.endswith("/" + PING)]
            if not blocked:
                self.steps.fail(f"the check failed ({fetched[1]}) but the browser blocked no request of {PING}")
            self.steps.log(f"web test:   the check failed: {fetched[1]} (the browser: {blocked[-1]})")
            self.shot("revive-offer-failed.png")
            view = self.touches.watch_the_video(view, "the revive without a network")
            view = self.touches.reloaded_with_notice(view, start)
            self.shot("level-error-notice.png")
        finally:
            page.call("Network.setBlockedURLs", urls=[])
            faults.allowed.remove(PING)
        if view.fields(*MANAGER)["activePubFail"]:
            self.steps.fail("the reloaded level's manager still holds the failed check")
        return view


def _speed(view):
    return math.hypot(*view.fields("Player", "Rigidbody")["velocity"][::2])


def play_the_rest(test, view, portrait):
    """The one call from browser_test.py: the rest of the game with fingers, from the menu."""
    level = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                         "assets", "levels", "Niveau1.tmj")
    return BrowserTour(test, portrait, level).play(view)
