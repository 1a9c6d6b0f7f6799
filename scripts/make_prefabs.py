#!/usr/bin/env python3
"""Writes the shared prefabs of every level to assets/prefabs/ (scene_parts/shared_prefabs.py;
docs/levels.md lists what each holds). Rerun after changing them; the files are committed.

    python3 scripts/make_prefabs.py [FOLDER]
"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "scene_parts"))
from scene_parts.shared_prefabs import prefab_files  # noqa: E402
from scene_parts.ui_kit import compact  # noqa: E402


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "assets/prefabs"
    folder.mkdir(parents=True, exist_ok=True)
    for name, content in prefab_files().items():
        (folder / f"{name}.json").write_text(compact(content) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
