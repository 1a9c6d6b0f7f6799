#!/usr/bin/python3
"""The browser build played in Debian's Chromium, headless, with touches only.

    /usr/bin/python3 tests/web/browser_test.py [--site build/web/site] [--artifacts build/web/artifacts]

Serves the site on 127.0.0.1 (a free port), opens it as a phone (412 x 915 CSS pixels, pixel
ratio 2.6, touch) with a fixed frame time and seed, and checks, step by step: the page loads
with no console error, exception or failed load; the start screen shows and a touch takes it
away; the menu shows; turned to landscape, level 1 is chosen in the list, its confirmation is
turned upright and its OUI tapped where the turn left it; the joystick moves the
player; the guard of Niveau1 is knifed from behind with the fist button; the exit loads
Niveau2; the game follows the phone turned to landscape; a reload keeps the score and the
service worker has the site; the manifest makes it installable; the site then starts again
with the network cut off; then the rest of the game (browser_tour.py): the shop and the
options, the weapon selector, the pause, a hidden page, and the revive offer's connectivity
check passing and, with ping.txt blocked, failing. Then, in fresh browsers, the page says in
French that the game cannot run without WebGL 2, and that it could not load when its wasm does
not come. Screenshots
go to the artefacts folder, with the page's console and the last world read when a step fails.
Exits 0 when every step passed, 1 when one failed, 2 when it could not run.
"""
import argparse
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "scripts"))

import web_serve  # noqa: E402
from browser_hands import BrowserHands  # noqa: E402
from browser_tour import play_the_rest  # noqa: E402
from devtools import Browser, DevToolsError, PageFaults  # noqa: E402
from phone import LANDSCAPE, PORTRAIT  # noqa: E402
from touch_play import LevelPlay, StepFailed, Steps, wait_until  # noqa: E402

QUERY = "?dt=0.0166667&seed=1"
START_TEXT = "Touchez l'écran pour commencer"
LOAD_SECONDS = 180.0
NAVIGATING = ("navigated or closed", "Execution context was destroyed", "Cannot find context")


class WebTest:
    def __init__(self, site, artifacts, chromium=None):
        self.site = site
        self.artifacts = artifacts
        self.chromium = chromium
        self.steps = Steps()
        self.shots = []

    # --- set-up --------------------------------------------------------------------------------

    def run(self):
        missing = [f for f in ("index.html", "furtif.js", "furtif.wasm", "furtif.data", "sw.js", "sw-files.js")
                   if not os.path.isfile(os.path.join(self.site, f))]
        if missing:
            print(f"web test: {self.site} lacks {', '.join(missing)}; build the site first (bash scripts/web.sh)",
                  file=sys.stderr)
            return 2
        os.makedirs(self.artifacts, exist_ok=True)
        server = web_serve.start(self.site)
        self.origin = f"http://127.0.0.1:{server.server_address[1]}"
        browser = None
        try:
            browser = Browser(self.chromium)
            self.page = browser.page
            self.faults = PageFaults(self.page)
            self.hands = BrowserHands(self.page, check=self.check_faults)
            self.play()
            browser.close()
            browser = None
            self.fallbacks()
            self.steps.end()
            self.report()
            return 0
        except (StepFailed, DevToolsError, AssertionError, KeyError) as e:
            self.steps.end()
            self.keep_failure(e, browser)
            return 1
        finally:
            if browser:
                browser.close()
            server.shutdown()
            server.server_close()

    def check_faults(self):
        if self.faults.lines:
            lines = "\n  ".join(self.faults.lines[:10])
            self.steps.fail(f"the page reported {len(self.faults.lines)} fault(s):\n  {lines}")

    def shot(self, name):
        path = os.path.join(self.artifacts, name)
        self.page.screenshot(path)
        self.shots.append(path)

    def wait_page(self, what, expression, seconds):
        deadline = time.monotonic() + seconds
        while True:
            self.page.pump(0)
            self.check_faults()
            try:
                if self.page.evaluate(expression):
                    return
            except DevToolsError as e:
                # A page being replaced (a reload) has no context to answer in for a moment.
                if not any(m in str(e) for m in NAVIGATING):
                    raise
            if time.monotonic() > deadline:
                self.steps.fail(f"{what}: not within {seconds:.0f} s")
            time.sleep(0.1)

    # --- the play ------------------------------------------------------------------------------

    def reload(self):
        # The old page answers until the new one replaces it: a mark tells them apart.
        self.page.evaluate("window.furtifOldPage = true")
        self.page.call("Page.reload", ignoreCache=False)

    def open_page(self, how):
        self.wait_page("the game ready (window.furtif.ready)",
                       "!window.furtifOldPage && !!(window.furtif && window.furtif.ready)", LOAD_SECONDS)
        self.steps.begin(f"the start screen ({how})")
        self.wait_page("the start screen shown", "!document.getElementById('depart').hidden", 10)
        shown = self.page.evaluate("(() => { const e = document.getElementById('depart');"
                                   " return e && !e.hidden ? e.innerText : null; })()")
        if not shown or START_TEXT not in shown:
            self.steps.fail(f"no '{START_TEXT}' on the page (the start screen says {shown!r})")
        x, y, w, h = self.page.evaluate("[0, 0, innerWidth, innerHeight]")
        self.page.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": w / 2, "y": h * 0.6, "id": 7}])
        self.page.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        self.wait_page("the start screen gone after a touch", "document.getElementById('depart').hidden", 10)
        # SDL's audio makes its context before any touch; the browser holds it until one.
        self.wait_page("the sound started by the touch (SDL's AudioContext running)",
                       "!!(Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state === 'running')", 10)
        self.steps.begin(f"the menu shows ({how})")
        return wait_until(self.hands, self.steps, "scene 0 with its play button",
                          lambda v: v.scene_index == 0 and v.shown("UI/Niveaux/Jouer"), seconds=60, game_seconds=30)

    def play(self):
        page = self.page
        self.steps.begin("the page loads")
        for domain in ("Runtime.enable", "Page.enable", "Log.enable", "Network.enable"):
            page.call(domain)
        page.call("Emulation.setDeviceMetricsOverride", **PORTRAIT)
        page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        started = time.monotonic()
        page.call("Page.navigate", url=self.origin + "/index.html" + QUERY)
        view = self.open_page("first visit")
        self.loaded_seconds = time.monotonic() - started
        self.shot("menu-portrait.png")

        self.steps.begin("the menu turned to landscape before the confirmation first shows")
        page.call("Emulation.setDeviceMetricsOverride", **LANDSCAPE)
        view = self._screen_follows(LANDSCAPE)
        level = LevelPlay(self.hands, self.steps, os.path.join(ROOT, "assets", "levels", "Niveau1.tmj"))
        view = level.choose_level_one(view, while_asked=self._turn_the_confirmation_upright)
        view, joystick = level.knife_the_guard(view)
        self.shot("level-portrait.png")
        view = level.reach_exit(view, joystick)
        score = view.preferences.get("Score")

        self.steps.begin("the game turned to landscape")
        page.call("Emulation.setDeviceMetricsOverride", **LANDSCAPE)
        view = self._screen_follows(LANDSCAPE)
        self._check_on_screen(view, "HUD/Attack")
        first = view.frames
        view = wait_until(self.hands, self.steps, "frames going on", lambda v: v.frames >= first + 20,
                          seconds=20, game_seconds=10)
        self.shot("level-landscape.png")

        self.steps.begin("the score kept across a reload")
        # The store reaches the browser's database on the main loop; give it a few frames' time.
        first = view.frames
        wait_until(self.hands, self.steps, "frames after the score", lambda v: v.frames >= first + 30,
                   seconds=20, game_seconds=10)
        time.sleep(1.0)
        self.reload()
        view = self.open_page("after a reload")
        kept = view.preferences.get("Score")
        if kept != score:
            self.steps.fail(f"the score was {score} before the reload and is {kept} after it "
                            f"(the page keeps its data in '{page.evaluate('String(Module.furtifStorage)')}')")
        self.shot("menu-landscape.png")
        self.steps.begin("the service worker keeps the site")
        self.wait_page("the page in the service worker's hands", "!!navigator.serviceWorker.controller", 30)
        cached = page.evaluate("caches.keys().then(async (names) => { const found = [];"
                               " for (const n of names) for (const r of await (await caches.open(n)).keys())"
                               " found.push(new URL(r.url).pathname); return found; })")
        for name in ("index.html", "furtif.js", "furtif.wasm", "furtif.data", "manifest.webmanifest"):
            if "/" + name not in cached:
                self.steps.fail(f"the service worker's cache lacks {name} (it holds {sorted(set(cached))})")
        if any(p.endswith("/ping.txt") for p in cached):
            self.steps.fail("the service worker's cache holds ping.txt, which must always reach the network")

        self.steps.begin("the site installs to a home screen")
        manifest = page.call("Page.getAppManifest")
        if manifest.get("errors"):
            self.steps.fail(f"the manifest {manifest.get('url')} has faults: {manifest['errors']}")
        refused = page.call("Page.getInstallabilityErrors").get("installabilityErrors", [])
        if refused:
            self.steps.fail(f"Chromium would not install the site: {refused}")

        self.steps.begin("the game starts offline")
        page.call("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
                  uploadThroughput=-1)
        self.faults.offline = True
        self.reload()
        view = self.open_page("offline")
        if view.preferences.get("Score") != score:
            self.steps.fail(f"offline the score reads {view.preferences.get('Score')}, not {score}")
        page.call("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
                  uploadThroughput=-1)
        self.faults.offline = False
        self.check_faults()
        play_the_rest(self, view, PORTRAIT)

    # --- what a player sees when the game cannot run ---------------------------------------

    def fallbacks(self):
        self.steps.begin("the page says so when WebGL 2 is missing")
        self._error_screen(["--disable-webgl2"], None, "WebGL 2")
        self.steps.begin("the page says so when the game's wasm does not load")
        self._error_screen([], "*furtif.wasm", "n'a pas pu se charger")

    def _error_screen(self, flags, refused, words):
        browser = Browser(self.chromium, flags=flags)
        try:
            page = browser.page
            page.call("Page.enable")
            page.call("Emulation.setDeviceMetricsOverride", **PORTRAIT)
            if refused:
                # The request fails as a lost connection would.
                page.call("Fetch.enable", patterns=[{"urlPattern": refused}])
                page.on("Fetch.requestPaused",
                        lambda p: page.call("Fetch.failRequest", requestId=p["requestId"], errorReason="Failed"))
            page.call("Page.navigate", url=self.origin + "/index.html" + QUERY)
            deadline = time.monotonic() + 60
            while True:
                page.pump(0.1)
                said = page.evaluate("(() => { const e = document.getElementById('erreur');"
                                     " return e && !e.hidden ? e.innerText : null; })()")
                if said:
                    break
                if time.monotonic() > deadline:
                    self.steps.fail("no message on the page within 60 s")
            if words not in said:
                self.steps.fail(f"the page says {said!r}, without '{words}'")
            name = "error-webgl2.png" if flags else "error-wasm.png"
            path = os.path.join(self.artifacts, name)
            page.screenshot(path)
            self.shots.append(path)
        finally:
            browser.close()

    def _screen_follows(self, metrics):
        """Waits for the game's screen to take the page's new size; returns the view."""
        upright = metrics["height"] > metrics["width"]
        view = wait_until(self.hands, self.steps, "the game's screen turned",
                          lambda v: (v.screen_size()[1] > v.screen_size()[0]) == upright, seconds=20, game_seconds=10)
        width, height = view.screen_size()
        expected = (metrics["width"] * metrics["deviceScaleFactor"], metrics["height"] * metrics["deviceScaleFactor"])
        if abs(width - expected[0]) > 3 or abs(height - expected[1]) > 3:
            self.steps.fail(f"the game draws {width:.0f} x {height:.0f} pixels on a {expected[0]:.0f} x {expected[1]:.0f} screen")
        return view

    def _turn_the_confirmation_upright(self, view):
        """The confirmation, first shown on its side, is turned upright: OUI and NON stay on the
        screen, in the dialog's box, OUI on the left and NON on the right, apart."""
        self.steps.begin("the confirmation turned upright keeps OUI and NON in place")
        self.page.call("Emulation.setDeviceMetricsOverride", **PORTRAIT)
        view = self._screen_follows(PORTRAIT)
        dialog = "UI/ValidationNiveau"
        box = view.screen_rect(dialog + "/Boite")
        centre = view.screen_size()[0] / 2
        places = {}
        for name in ("Oui", "Non"):
            self._check_on_screen(view, f"{dialog}/{name}")
            x, y, w, h = places[name] = view.screen_rect(f"{dialog}/{name}")
            if x < box[0] or y < box[1] or x + w > box[0] + box[2] or y + h > box[1] + box[3]:
                self.steps.fail(f"'{dialog}/{name}' at ({x:.0f}, {y:.0f}) {w:.0f} x {h:.0f} is outside the dialog's box {box}")
        oui, non = places["Oui"], places["Non"]
        if not oui[0] + oui[2] <= centre <= non[0]:
            self.steps.fail(f"OUI {oui} and NON {non} are not on either side of the screen's centre x = {centre:.0f}")
        self.shot("confirmation-portrait.png")
        self.steps.begin("OUI tapped after the turn")
        return view

    def _check_on_screen(self, view, path):
        x, y, w, h = view.screen_rect(path)
        sw, sh = view.screen_size()
        if x < 0 or y < 0 or x + w > sw or y + h > sh:
            self.steps.fail(f"'{path}' stands at ({x:.0f}, {y:.0f}) {w:.0f} x {h:.0f}, off the {sw:.0f} x {sh:.0f} screen")

    # --- the report ----------------------------------------------------------------------------

    def report(self):
        total = time.monotonic() - self.steps.started
        print("web test: every step passed")
        for name, seconds in self.steps.times:
            print(f"  {seconds:6.1f} s  {name}")
        print(f"  {total:6.1f} s  in all (first load to the menu: {self.loaded_seconds:.1f} s)")
        print("web test: screenshots: " + ", ".join(os.path.relpath(p, ROOT) for p in self.shots))
        self._write_console()

    def keep_failure(self, error, browser):
        print(f"web test: FAILED: {error}", file=sys.stderr)
        if browser and getattr(self, "page", None):
            for name, action in (("failure.png", lambda p: self.page.screenshot(p)),
                                 ("failure-dump.json", self._write_dump)):
                try:
                    action(os.path.join(self.artifacts, name))
                except Exception as e:  # the page may be gone; say so and keep the rest
                    print(f"web test: could not keep {name}: {e}", file=sys.stderr)
            self._write_console()
            print(f"web test: the page's console and a screenshot are in {os.path.relpath(self.artifacts, ROOT)}/",
                  file=sys.stderr)
            print(f"web test: Chromium's last lines: {browser.tail_of_log(5)}", file=sys.stderr)

    def _write_dump(self, path):
        text = self.page.evaluate("window.furtif && window.furtif.ready ? window.furtif.dump() : null", seconds=10)
        with open(path, "w", encoding="utf-8") as f:
            f.write(json.dumps(json.loads(text), indent=1) if text else "null")

    def _write_console(self):
        if getattr(self, "faults", None):
            with open(os.path.join(self.artifacts, "console.txt"), "w", encoding="utf-8") as f:
                f.write("\n".join(self.faults.console) + "\n")


def main():
    parser = argparse.ArgumentParser(description="Plays the browser build in headless Chromium with touches.")
    parser.add_argument("--site", default=os.path.join(ROOT, "build", "web", "site"))
    parser.add_argument("--artifacts", default=os.path.join(ROOT, "build", "web", "artifacts"))
    parser.add_argument("--chromium", help="the browser to drive (default: chromium on PATH)")
    args = parser.parse_args()
    return WebTest(os.path.abspath(args.site), os.path.abspath(args.artifacts), args.chromium).run()


if __name__ == "__main__":
    sys.exit(main())
