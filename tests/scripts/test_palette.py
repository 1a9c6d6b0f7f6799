#!/usr/bin/env python3
"""The picture tools find each colour they paint in assets/palette.json, and a wrong entry there
is named with its place."""
import json
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts"))
import palette  # noqa: E402  (the scripts folder is not a package)


class CommittedPalette(unittest.TestCase):
    def test_every_drawing_finds_its_colours(self):
        import make_sprites as ms
        import make_menu_sprites as mms
        for name, drawing in ms.WEAPON_DRAWINGS.items():
            with self.subTest(name):
                drawing()
                self.assertEqual(len(ms.WEAPON_FRAMES.rgb(name)), 3)
        ms.fist()
        mms.icon_pixel(8)(4, 4)
        for sprite in ("selector", "crosshair", "attackButton", "knob", "knobBackground"):
            group = palette.group("sprites", sprite)
            for colour in group.names():
                group.rgb(colour)
        self.assertEqual(palette.group("sprites", "playVideo").rgba("square"), (30, 30, 40, 230))

    def test_the_tools_still_draw_the_committed_pictures(self):
        import make_sprites as ms
        import make_menu_sprites as mms
        root = pathlib.Path(__file__).resolve().parents[2]
        drawn = {
            "assets/sprites/gun.png": ms.weapon_picture("gun"),
            "assets/sprites/selecteur_shotgun.png": ms.selector_frame("shotgun"),
            "assets/sprites/crosshair.png": ms.crosshair(),
            "assets/sprites/attack.png": ms.attack_button(),
            "packaging/icons/furtif-48.png": mms.icon(48),
        }
        for name, picture in drawn.items():
            with self.subTest(name):
                self.assertEqual(picture, (root / name).read_bytes())

    def test_bytes_come_back_from_three_decimals(self):
        self.assertEqual(palette.group("sprites", "weaponFrames").rgb("gun"), (90, 160, 235))


class Faults(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.saved = palette.FILE
        palette.FILE = pathlib.Path(self.folder.name) / "palette.json"
        palette._load.cache_clear()

    def tearDown(self):
        palette.FILE = self.saved
        palette._load.cache_clear()
        self.folder.cleanup()

    def test_faults_name_the_place(self):
        palette.FILE.write_text(json.dumps({"sprites": {"knob": {
            "see-through": [1, 1, 1, 0.5], "short": [1, 1, 1], "bright": [2, 0, 0, 1], "word": "red"}}}))
        knob = palette.group("sprites", "knob")
        cases = [
            ("missing colour", lambda: knob.rgb("rim"), "sprites.knob.rim: no such colour"),
            ("alpha on an opaque paint", lambda: knob.rgb("see-through"), "its alpha must be 1, not 0.5"),
            ("three numbers", lambda: knob.rgba("short"), "sprites.knob.short: a colour is [red, green, blue, alpha]"),
            ("out of range", lambda: knob.rgba("bright"), "sprites.knob.bright: a colour is"),
            ("not a list", lambda: knob.rgba("word"), "sprites.knob.word: a colour is"),
            ("missing group", lambda: palette.group("sprites", "fist"), "sprites: no group 'fist'"),
            ("not a group", lambda: palette.group("sprites", "knob", "rim"), "sprites.knob: no group 'rim'"),
        ]
        for label, call, fault in cases:
            with self.subTest(label):
                with self.assertRaises(palette.PaletteError) as caught:
                    call()
                self.assertIn(str(palette.FILE), str(caught.exception))
                self.assertIn(fault, str(caught.exception))
        self.assertEqual(knob.rgba("see-through"), (255, 255, 255, 128))

    def test_malformed_file_names_line_and_column(self):
        palette.FILE.write_text('{"sprites": {\n  "knob": }')
        with self.assertRaises(palette.PaletteError) as caught:
            palette.group("sprites")
        self.assertIn("line 2, column 11", str(caught.exception))


if __name__ == "__main__":
    unittest.main()
