/*
 * Bakes a level's navigation mesh as a grid of square tiles, spread over threads, and gathers the
 * results into one cache entry. Each tile gets its own grid widened by a border, picks the
 * triangles that reach it, and runs its own Recast build, so workers share only read-only input
 * and a counter. Once every worker has joined, a single thread walks the results in tile order,
 * checks them against Detour's reference limits and moves their data into the entry.
 */
#include "engine/navigation/TiledBake.h"

#include <DetourNavMesh.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include "engine/navigation/RecastBuild.h"

namespace furtif::tiled_bake {

namespace {

struct TileResult {
  BakeStatus status;
  std::vector<unsigned char> data;  // Detour tile data; empty when the tile has nothing walkable
  int polygons = 0;
};

// The tile's grid with its border.
rcConfig tileConfig(const rcConfig& whole, int tx, int ty) {
  rcConfig cfg = whole;
  cfg.tileSize = tileCells;
  // With a walkableRadius of 2 the border is 5 cells, so a 128-cell tile is built on a 138-cell
  // grid.
  cfg.borderSize = whole.walkableRadius + 3;
  cfg.width = cfg.height = tileCells + 2 * cfg.borderSize;
  const float tileWorld = static_cast<float>(tileCells) * whole.cs;
  const float border = static_cast<float>(cfg.borderSize) * whole.cs;
  // The border is taken off the low side and added to the high side, so neighbouring grids overlap
  // while their inner squares meet exactly. Height bounds stay those of the whole level.
  cfg.bmin[0] = whole.bmin[0] + static_cast<float>(tx) * tileWorld - border;
  cfg.bmin[2] = whole.bmin[2] + static_cast<float>(ty) * tileWorld - border;
  cfg.bmax[0] = whole.bmin[0] + static_cast<float>(tx + 1) * tileWorld + border;
  cfg.bmax[2] = whole.bmin[2] + static_cast<float>(ty + 1) * tileWorld + border;
  return cfg;
}

// The triangles that reach the grid's bounds, seen from above.
std::vector<int> trianglesReaching(const BakeGeometry& geometry, const rcConfig& cfg) {
  std::vector<int> reaching;
  const auto& v = geometry.vertices;
  for (std::size_t t = 0; t + 2 < geometry.indices.size(); t += 3) {
    const Vector3& a = v[static_cast<std::size_t>(geometry.indices[t])];
    const Vector3& c = v[static_cast<std::size_t>(geometry.indices[t + 1])];
    const Vector3& d = v[static_cast<std::size_t>(geometry.indices[t + 2])];
    // A box test, so it may keep a triangle that only passes near a corner; one that just touches
    // the bounds is kept too.
    if (std::max({a.x, c.x, d.x}) < cfg.bmin[0] || std::min({a.x, c.x, d.x}) > cfg.bmax[0] ||
        std::max({a.z, c.z, d.z}) < cfg.bmin[2] || std::min({a.z, c.z, d.z}) > cfg.bmax[2]) {
      continue;
    }
    reaching.insert(reaching.end(), {geometry.indices[t], geometry.indices[t + 1], geometry.indices[t + 2]});
  }
  return reaching;
}

TileResult bakeTile(const BakeGeometry& geometry, const rcConfig& whole, const NavMeshSettings& settings, int tx,
                    int ty) {
  TileResult result;
  const rcConfig cfg = tileConfig(whole, tx, ty);
  RecastBuild build(cfg);
  const std::vector<int> reaching = trianglesReaching(geometry, cfg);
  // With no triangle in reach the build is skipped and the data stays empty, which bake passes
  // over.
  if (reaching.empty()) return result;
  result.status = build.buildTile(geometry.vertices, reaching, settings, tx, ty, result.data);
  if (result.status.ok()) result.polygons = build.polygonCount();
  return result;
}

// Each tile is independent and deterministic, and they join the mesh in tile order, so the mesh
// is the same on any number of cores.
std::vector<TileResult> bakeTilesOnEveryCore(const BakeGeometry& geometry, const NavMeshSettings& settings,
                                             const rcConfig& whole, int tilesX, int count) {
  std::vector<TileResult> results(static_cast<std::size_t>(count));
  std::atomic<int> next{0};
  auto work = [&] {
    // The atomic counter hands each index to one worker, so each slot has a single writer and
    // needs no lock.
    for (int i = next++; i < count; i = next++) {
      // An exception must not leave its thread: it becomes the tile's failure.
      try {
        // Tiles run row by row: with tilesX = 5, index 7 is tile (2, 1).
        results[static_cast<std::size_t>(i)] = bakeTile(geometry, whole, settings, i % tilesX, i / tilesX);
      } catch (const std::exception&) {
        results[static_cast<std::size_t>(i)].status = BakeStatus::failed("bake failed: no memory for a tile");
      }
    }
  };
  // hardware_concurrency may return 0, hence the lower bound of 1; count must be at least 1 for
  // the clamp to be valid.
  const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, count);
  std::vector<std::thread> threads;
  // Starts at 1 because the calling thread is a worker too.
  for (int t = 1; t < workers; ++t) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
  return results;
}

// The smallest number of bits that can number count things: 100 gives 7, 1 gives 0.
unsigned int bitsFor(unsigned int count) {
  unsigned int bits = 0;
  while ((1u << bits) < count) ++bits;
  return bits;
}

}  // namespace

BakeStatus bake(const BakeGeometry& geometry, const NavMeshSettings& settings, const rcConfig& whole,
                navmesh_cache::Entry& entry) {
  // Rounds up so a partial tile covers the remainder: a width of 700 gives 6 tiles, spanning 768
  // cells.
  const int tilesX = (whole.width + tileCells - 1) / tileCells;
  const int tilesY = (whole.height + tileCells - 1) / tileCells;
  const int count = tilesX * tilesY;
  std::vector<TileResult> results = bakeTilesOnEveryCore(geometry, settings, whole, tilesX, count);

  dtNavMeshParams params{};
  rcVcopy(params.orig, whole.bmin);
  params.tileWidth = params.tileHeight = static_cast<float>(tileCells) * whole.cs;
  params.maxTiles = count;
  // Detour's 32-bit references share 22 bits between tiles and polygons.
  const unsigned int tileBits = bitsFor(static_cast<unsigned int>(count));
  // 12 bits allow 4096 tiles and leave 10 for polygons, 1024 per tile; 30 tiles take 5 bits and
  // leave 17.
  if (tileBits > 12) return BakeStatus::failed("bake failed: too many tiles; raise cellSize");
  params.maxPolys = 1 << (22 - tileBits);
  int polygons = 0;
  for (TileResult& result : results) {
    // The first failure in tile order is reported, whichever thread finished first; the entry may
    // already hold earlier tiles by then.
    if (!result.status.ok()) return result.status;
    if (result.polygons >= params.maxPolys) return BakeStatus::failed("bake failed: a tile holds too many polygons");
    if (result.data.empty()) continue;
    polygons += result.polygons;
    entry.tiles.push_back(std::move(result.data));
  }
  if (entry.tiles.empty()) return BakeStatus::success();
  navmesh_cache::describeMesh(entry, params, polygons, whole.ch);
  return BakeStatus::success();
}

}  // namespace furtif::tiled_bake
