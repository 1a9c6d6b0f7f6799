#!/usr/bin/env python3
"""Writes the shared prefabs of every level to assets/prefabs/ (scene_parts/shared_prefabs.py;
docs/levels.md lists what each holds). Rerun after changing them; the files are committed.

    python3 scripts/make_prefabs.py [--check] [FOLDER]   # --check: the files there are what it writes
"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "scene_parts"))
from scene_parts.shared_prefabs import prefab_files  # noqa: E402
from scene_parts.ui_kit import compact  # noqa: E402


def main(args):
    root = pathlib.Path(__file__).resolve().parent.parent
    check = args[:1] == ["--check"]
    args = args[1:] if check else args
    folder = pathlib.Path(args[0]) if args else root / "assets/prefabs"
    stale = []
    for name, content in prefab_files().items():
        path = folder / f"{name}.json"
        written = compact(content) + "\n"
        if not check:
            folder.mkdir(parents=True, exist_ok=True)
            path.write_text(written, encoding="utf-8")
        elif not path.is_file() or path.read_text(encoding="utf-8") != written:
            stale.append(path)
    for path in stale:
        print(f"{path} is not what scripts/make_prefabs.py writes: rerun it and commit the file", file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
