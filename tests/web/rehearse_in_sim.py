#!/usr/bin/env python3
"""Plays the browser test's way through the menu and level 1 in `furtif sim`, without a
browser: a check of the route and the steering against the desktop build.

    python3 tests/web/rehearse_in_sim.py [--furtif build/default/app/furtif] [--width W --height H] [--tour]

With --tour it plays the rest of the browser test's touches too (tests/web/touch_tour.py):
the shop, the options, the weapon selector, the pause, a death whose revive offer's
connectivity check passes against a local server, and one whose check fails.
"""
import argparse
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "scripts"))

import web_serve  # noqa: E402
from sim_hands import SimHands  # noqa: E402
from touch_play import LevelPlay, StepFailed, Steps, wait_until  # noqa: E402
from touch_tour import TouchTour  # noqa: E402

LEVEL_ONE = os.path.join(ROOT, "assets/levels/Niveau1.tmj")


def level_one(args, workdir):
    hands = SimHands(args.furtif, workdir, width=args.width, height=args.height,
                     frames_per_look=args.frames_per_look)
    steps = Steps()
    play = LevelPlay(hands, steps, LEVEL_ONE)
    steps.begin("the menu shows")
    view = wait_until(hands, steps, "scene 0", lambda v: v.scene_index == 0 and v.has("UI/Niveaux/Jouer"))
    view = play.choose_level_one(view)
    view, joystick = play.knife_the_guard(view)
    view = play.reach_exit(view, joystick)
    print(f"rehearsal: cleared Niveau1 in {view.frames} frames; score {view.preferences.get('Score')}")


def tour(args, workdir, origin):
    steps = Steps()
    hands = SimHands(args.furtif, workdir, width=args.width, height=args.height,
                     frames_per_look=args.frames_per_look, connectivity_url=origin + "/ping.txt")
    touches = TouchTour(hands, steps)
    play = LevelPlay(hands, steps, LEVEL_ONE)
    steps.begin("the menu shows")
    view = wait_until(hands, steps, "scene 0", lambda v: v.scene_index == 0 and v.has("UI/Niveaux/Jouer"))
    view = touches.shop(view)
    view, _ = touches.options(view)
    view = play.choose_level_one(view)
    view = touches.weapons(view)
    view = touches.pause(view)
    view = touches.die_and_see_the_offer(view, play, "the check passes", check_passes=True)
    view = touches.watch_the_video(view, "the revive")
    view = touches.revived(view)
    print(f"rehearsal: the tour took {view.frames} frames; score {view.preferences.get('Score')}, "
          f"weapons {view.preferences.get('Armes')!r}")

    steps = Steps()
    hands = SimHands(args.furtif, workdir, scene=1, width=args.width, height=args.height,
                     frames_per_look=args.frames_per_look, connectivity_url=origin + "/missing.txt")
    touches = TouchTour(hands, steps)
    play = LevelPlay(hands, steps, LEVEL_ONE)
    steps.begin("level 1 shows")
    view = wait_until(hands, steps, "scene 1", lambda v: v.scene_name == "Niveau1" and v.has("Player"))
    start = view.ground("Player")
    view = touches.die_and_see_the_offer(view, play, "the check fails", check_passes=False)
    view = touches.watch_the_video(view, "the revive")
    view = touches.reloaded_with_notice(view, start)
    print(f"rehearsal: a failed check reloaded the level with its notice at frame {view.frames}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--furtif", default=os.path.join(ROOT, "build/default/app/furtif"))
    parser.add_argument("--width", type=int, default=1071)
    parser.add_argument("--height", type=int, default=2379)
    parser.add_argument("--frames-per-look", type=int, default=4)
    parser.add_argument("--tour", action="store_true", help="play the rest of the browser test's touches too")
    parser.add_argument("--keep", metavar="DIR", help="keep the last script and dump in DIR")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="furtif-rehearsal-") as scratch:
        workdir = args.keep or scratch
        os.makedirs(workdir, exist_ok=True)
        site = os.path.join(scratch, "site")
        os.makedirs(site)
        with open(os.path.join(site, "ping.txt"), "w", encoding="ascii") as f:
            f.write("ok\n")
        server = web_serve.start(site)
        try:
            level_one(args, workdir)
            if args.tour:
                tour(args, workdir, f"http://127.0.0.1:{server.server_address[1]}")
        except StepFailed as e:
            print(f"rehearsal: FAILED: {e}", file=sys.stderr)
            return 1
        finally:
            server.shutdown()
            server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
