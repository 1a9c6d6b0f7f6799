/*
 * Flood-fills the links between polygons once, so that a later island lookup is a couple of array
 * reads. label first builds a table of running polygon counts per tile, then numbers the polygons
 * through it. islandOf goes back through the same table, so its answers hold only for the mesh
 * last given to label; after clear it answers -1.
 */
#include "engine/navigation/NavMeshIslands.h"

#include <utility>

namespace furtif {

void NavMeshIslands::clear() {
  mesh_ = nullptr;
  islands_.clear();
  tileFirstPoly_.clear();
}

void NavMeshIslands::label(const dtNavMesh& mesh) {
  mesh_ = &mesh;
  // Polygons are numbered across tiles: a tile's first polygon follows the previous tile's last.
  tileFirstPoly_.assign(static_cast<std::size_t>(mesh.getMaxTiles()) + 1, 0);
  // Tiles of 3, 0 and 5 polygons give 0, 3, 3, 8: an empty slot adds nothing, and the last entry
  // is the total.
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh.getTile(t);
    const int polys = tile && tile->header ? tile->header->polyCount : 0;
    tileFirstPoly_[static_cast<std::size_t>(t) + 1] = tileFirstPoly_[static_cast<std::size_t>(t)] + polys;
  }
  const int count = tileFirstPoly_.back();
  islands_.assign(static_cast<std::size_t>(count), -1);
  int next = 0;
  std::vector<std::pair<int, int>> stack;  // tile, polygon
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    const dtMeshTile* first = mesh.getTile(t);
    if (!first || !first->header) continue;
    for (int start = 0; start < first->header->polyCount; ++start) {
      if (islands_[static_cast<std::size_t>(tileFirstPoly_[static_cast<std::size_t>(t)] + start)] >= 0) continue;
      islands_[static_cast<std::size_t>(tileFirstPoly_[static_cast<std::size_t>(t)] + start)] = next;
      stack.push_back({t, start});
      while (!stack.empty()) {
        const auto [it, p] = stack.back();
        stack.pop_back();
        const dtMeshTile* tile = mesh.getTile(it);
        for (unsigned int l = tile->polys[p].firstLink; l != DT_NULL_LINK; l = tile->links[l].next) {
          const int q = polygonIndex(tile->links[l].ref);
          if (q >= 0 && islands_[static_cast<std::size_t>(q)] < 0) {
            // Numbered when pushed, not when popped, so a polygon enters the stack once and loops
            // of links end.
            islands_[static_cast<std::size_t>(q)] = next;
            unsigned int salt = 0, qt = 0, qp = 0;
            mesh.decodePolyId(tile->links[l].ref, salt, qt, qp);
            stack.push_back({static_cast<int>(qt), static_cast<int>(qp)});
          }
        }
      }
      ++next;
    }
  }
}

int NavMeshIslands::polygonIndex(dtPolyRef ref) const {
  unsigned int salt = 0, it = 0, ip = 0;
  mesh_->decodePolyId(ref, salt, it, ip);
  if (it + 1 >= tileFirstPoly_.size()) return -1;
  const int index = tileFirstPoly_[it] + static_cast<int>(ip);
  // An index beyond its own tile would name a polygon of a later one: with 0, 3, 3, 8, polygon 4
  // of tile 0 gives 4, which is tile 2's, so the answer is -1.
  return index < tileFirstPoly_[it + 1] ? index : -1;
}

int NavMeshIslands::islandOf(dtPolyRef ref) const {
  if (!mesh_) return -1;
  const int index = polygonIndex(ref);
  return index >= 0 ? islands_[static_cast<std::size_t>(index)] : -1;
}

}  // namespace furtif
