"""Pieces of scene files shared by the scene generators: each function returns plain dicts in
the scene format (docs/scene-format.md)."""
