// Navigation meshes baked ahead: one file per mesh in a cache folder, named by the hash of what
// the mesh is made from (the static colliders' triangles and the bake settings), so a level
// whose walls or settings change finds no file and bakes again. docs/physics.md says where the
// folder is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Navigation.h"

struct dtNavMeshParams;

namespace furtif::navmesh_cache {

// The folder the `furtif` program uses: $FURTIF_NAVMESH_CACHE, else $XDG_CACHE_HOME/furtif/navmesh,
// else ~/.cache/furtif/navmesh; empty (no cache) when none of these is set or the variable says "none".
std::filesystem::path defaultFolder();

// The folder new navigation services start with: empty (bake every time) until the program sets it.
const std::filesystem::path& processFolder();
void setProcessFolder(std::filesystem::path folder);

// Content hash of a bake's input; `layout` stands for the bake's own choices (its tiling), so
// that changing them never hands out a mesh baked the other way.
std::uint64_t keyOf(std::span<const Vector3> vertices, std::span<const int> indices, const NavMeshSettings& settings,
                    std::uint64_t layout);
std::filesystem::path fileFor(const std::filesystem::path& folder, std::uint64_t key);

// What a mesh file holds: Detour's mesh parameters (raw), its tiles' data, and our own figures.
struct Entry {
  std::vector<unsigned char> params;  // a dtNavMeshParams
  std::vector<std::vector<unsigned char>> tiles;
  float surfaceDrop = 0.0f;
  int polygonCount = 0;
};

// A bake's mesh parameters and figures into `entry`, beside its tiles.
void describeMesh(Entry& entry, const dtNavMeshParams& params, int polygonCount, float surfaceDrop);

// Nothing when the file is missing, unreadable, of another format or for another key: the
// caller bakes.
std::optional<Entry> load(const std::filesystem::path& folder, std::uint64_t key);
// Written to a temporary file then renamed, so that a reader never sees half a file. Returns the
// fault, empty on success.
std::string save(const std::filesystem::path& folder, std::uint64_t key, const Entry& entry);

}  // namespace furtif::navmesh_cache
