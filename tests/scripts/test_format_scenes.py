#!/usr/bin/env python3
"""The scene layout moves keys and line breaks, never a value, and says where a file is broken."""
import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = pathlib.Path(__file__).resolve().parents[2] / "scripts"
sys.path.insert(0, str(SCRIPTS))
import format_scenes as fs  # noqa: E402  (the scripts folder is not a package)


class Layout(unittest.TestCase):
    def test_keys_take_their_places(self):
        cases = [
            ("object", '{"objects": [{"children": [], "scale": [1, 1, 1], "name": "A", "tag": "T", "layer": 2}]}',
             ["name", "tag", "layer", "scale", "children"]),
            ("instance", '{"objects": [{"fields": {}, "position": [0, 1, 0], "prefab": "prefabs/P.json"}]}',
             ["prefab", "position", "fields"]),
            ("unknown keys last, as written", '{"objects": [{"zeta": 1, "alpha": 2, "name": "A"}]}',
             ["name", "zeta", "alpha"]),
        ]
        for label, text, keys in cases:
            with self.subTest(label):
                self.assertEqual(list(json.loads(fs.canonical(text))["objects"][0]), keys)

    def test_nested_places_and_the_writers_field_order(self):
        text = """{"object": {"name": "R", "children": [{"components": [
                    {"fields": {"speed": 1, "alpha": 2}, "enabled": false, "type": "T"}], "name": "C"}]},
                  "materials": {"M": {"topColor": [1, 1, 1, 1], "color": [0, 0, 0, 1]}},
                  "templates": [{"children": [], "name": "B"}]}"""
        document = json.loads(fs.canonical(text))
        self.assertEqual(list(document), ["materials", "templates", "object"])
        self.assertEqual(list(document["materials"]["M"]), ["color", "topColor"])
        self.assertEqual(list(document["templates"][0]), ["name", "children"])
        child = document["object"]["children"][0]
        self.assertEqual(list(child), ["name", "components"])
        self.assertEqual(list(child["components"][0]), ["type", "enabled", "fields"])
        self.assertEqual(list(child["components"][0]["fields"]), ["speed", "alpha"])

    def test_lines(self):
        tree = {"objects": [{"name": "Parent", "position": [1.5, 0, -2], "children": [{"name": "Kid"}]},
                            {"name": "Long", "components": [{"type": "Text", "fields": {"text": "x" * 120}}]},
                            {"name": "Short", "components": [{"type": "GameManager"}]}]}
        text = fs.canonical(json.dumps(tree))
        lines = text.splitlines()
        self.assertIn('      "name": "Parent",', lines)  # a tree opens even when short
        self.assertIn('      "position": [1.5, 0, -2],', lines)
        self.assertIn('      "children": [{"name": "Kid"}]', lines)
        self.assertIn('    {"name": "Short", "components": [{"type": "GameManager"}]}', lines)
        self.assertTrue(all(len(line) <= fs.WIDTH for line in lines if "xxx" not in line))
        self.assertTrue(all((len(line) - len(line.lstrip(" "))) % 2 == 0 for line in lines))
        self.assertEqual(fs.canonical(text), text)

    def test_committed_files_keep_every_value_and_number(self):
        for path in fs.default_files():
            with self.subTest(path.name):
                text = path.read_text(encoding="utf-8")
                laid_out = fs.canonical(text)
                self.assertEqual(json.loads(laid_out), json.loads(text))
                self.assertEqual(fs.canonical(laid_out), laid_out)

    def test_faults_are_named(self):
        cases = [
            ("malformed", '{"objects": [\n  {"name": }]}', "line 2, column 12"),
            ("a key twice", '{"objects": [{"name": "A", "name": "B"}]}', "the key 'name' is written twice"),
            ("not a number", '{"objects": [{"name": "A", "position": [NaN, 0, 0]}]}', "'NaN' is not a JSON number"),
            ("not an object", "[1, 2]", "the file is not a JSON object"),
        ]
        for label, text, fault in cases:
            with self.subTest(label):
                with self.assertRaises(fs.LayoutError) as caught:
                    fs.canonical(text)
                self.assertIn(fault, str(caught.exception))


class Command(unittest.TestCase):
    def run_tool(self, *args):
        return subprocess.run([sys.executable, str(SCRIPTS / "format_scenes.py"), *args], capture_output=True,
                              text=True)

    def test_check_names_the_file_and_leaves_it_alone_and_a_plain_run_lays_it_out(self):
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "Scene.json"
            written = '{"objects":[{"position":[0,1,0],"name":"A"}]}'
            path.write_text(written, encoding="utf-8")
            checked = self.run_tool("--check", str(path))
            self.assertEqual(checked.returncode, 1)
            self.assertIn(str(path), checked.stderr)
            self.assertEqual(path.read_text(encoding="utf-8"), written)
            self.assertEqual(self.run_tool(str(path)).returncode, 0)
            self.assertEqual(path.read_text(encoding="utf-8"), '{"objects": [{"name": "A", "position": [0, 1, 0]}]}\n')
            self.assertEqual(self.run_tool("--check", str(path)).returncode, 0)

    def test_a_broken_file_exits_2_with_its_name_and_place(self):
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "Broken.json"
            path.write_text('{"objects": [', encoding="utf-8")
            result = self.run_tool("--check", str(path))
            self.assertEqual(result.returncode, 2)
            self.assertIn(f"'{path}': line 1, column 14", result.stderr)


if __name__ == "__main__":
    unittest.main()
