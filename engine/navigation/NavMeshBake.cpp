/*
 * Turns gathered triangles and the settings into Detour tile data. The constructor derives the
 * Recast configuration, sizeGrid completes it for the level or refuses the level, and bake then
 * chooses between many tiles and one from that same configuration. Calling bake before sizeGrid
 * would decide on a grid not yet sized.
 */
#include "engine/navigation/NavMeshBake.h"

#include <DetourNavMesh.h>

#include <vector>

#include "engine/navigation/RecastBuild.h"
#include "engine/navigation/TiledBake.h"

namespace furtif {

NavMeshBake::NavMeshBake(const BakeGeometry& geometry, const NavMeshSettings& settings)
    : geometry_(geometry), settings_(settings), whole_(recastConfigOf(settings)) {}

NavMeshBake::~NavMeshBake() = default;

std::uint64_t NavMeshBake::layout() { return tiled_bake::layout; }

BakeStatus NavMeshBake::sizeGrid() { return furtif::sizeGrid(geometry_, whole_); }

BakeStatus NavMeshBake::bake(navmesh_cache::Entry& entry) {
  if (tiled_bake::isTiled(whole_)) return tiled_bake::bake(geometry_, settings_, whole_, entry);
  return bakeOneTile(entry);
}

// One tile over the whole level, as Detour's single-tile set-up lays it out.
BakeStatus NavMeshBake::bakeOneTile(navmesh_cache::Entry& entry) {
  oneTile_ = std::make_unique<RecastBuild>(whole_);
  std::vector<unsigned char> tile;
  if (BakeStatus status = oneTile_->buildTile(geometry_.vertices, geometry_.indices, settings_, 0, 0, tile);
      !status.ok() || tile.empty()) {
    // An empty tile with a good status means nothing is walkable: the entry gets no tiles and the
    // caller sees success.
    return status;
  }
  const auto* header = reinterpret_cast<const dtMeshHeader*>(tile.data());
  // header points into the tile's buffer, so all that is needed from it is read before the tile is
  // moved away.
  dtNavMeshParams params{};
  rcVcopy(params.orig, header->bmin);
  params.tileWidth = header->bmax[0] - header->bmin[0];
  params.tileHeight = header->bmax[2] - header->bmin[2];
  params.maxTiles = 1;
  params.maxPolys = header->polyCount;
  entry.tiles.push_back(std::move(tile));
  navmesh_cache::describeMesh(entry, params, oneTile_->polygonCount(), whole_.ch);
  return BakeStatus::success();
}

}  // namespace furtif
