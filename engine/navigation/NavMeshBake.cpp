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
  RecastBuild& build = *oneTile_;
  if (BakeStatus status = build.build(geometry_.vertices, geometry_.indices); !status.ok()) return status;
  if (build.polygonCount() == 0) return BakeStatus::success();
  std::vector<unsigned char> tile;
  if (!build.detourTileData(settings_, 0, 0, tile)) return BakeStatus::failed("bake failed (Detour data)");
  const auto* header = reinterpret_cast<const dtMeshHeader*>(tile.data());
  dtNavMeshParams params{};
  rcVcopy(params.orig, header->bmin);
  params.tileWidth = header->bmax[0] - header->bmin[0];
  params.tileHeight = header->bmax[2] - header->bmin[2];
  params.maxTiles = 1;
  params.maxPolys = header->polyCount;
  entry.params.assign(reinterpret_cast<const unsigned char*>(&params),
                      reinterpret_cast<const unsigned char*>(&params) + sizeof params);
  entry.tiles.push_back(std::move(tile));
  entry.polygonCount = build.polygonCount();
  entry.surfaceDrop = whole_.ch;
  return BakeStatus::success();
}

}  // namespace furtif
