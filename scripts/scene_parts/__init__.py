"""Pieces of scene data shared by the level scripts."""
