"""Pieces of scene files (docs/scene-format.md) that level scripts assemble."""
