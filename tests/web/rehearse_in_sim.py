#!/usr/bin/env python3
"""Plays the browser test's way through the menu and level 1 in `furtif sim`, without a
browser: a check of the route and the steering against the desktop build.

    python3 tests/web/rehearse_in_sim.py [--furtif build/default/app/furtif] [--width W --height H]
"""
import argparse
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from sim_hands import SimHands  # noqa: E402
from touch_play import LevelPlay, StepFailed, Steps, wait_until  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--furtif", default=os.path.join(ROOT, "build/default/app/furtif"))
    parser.add_argument("--width", type=int, default=1071)
    parser.add_argument("--height", type=int, default=2379)
    parser.add_argument("--frames-per-look", type=int, default=4)
    parser.add_argument("--keep", metavar="DIR", help="keep the last script and dump in DIR")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="furtif-rehearsal-") as scratch:
        workdir = args.keep or scratch
        os.makedirs(workdir, exist_ok=True)
        hands = SimHands(args.furtif, workdir, width=args.width, height=args.height,
                         frames_per_look=args.frames_per_look)
        steps = Steps()
        play = LevelPlay(hands, steps, os.path.join(ROOT, "assets/levels/Niveau1.tmj"))
        try:
            steps.begin("the menu shows")
            view = wait_until(hands, steps, "scene 0", lambda v: v.scene_index == 0 and v.has("UI/Niveaux/Jouer"))
            view = play.choose_level_one(view)
            view, joystick = play.knife_the_guard(view)
            view = play.reach_exit(view, joystick)
        except StepFailed as e:
            print(f"rehearsal: FAILED: {e}", file=sys.stderr)
            return 1
        print(f"rehearsal: cleared Niveau1 in {view.frames} frames; score {view.preferences.get('Score')}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
