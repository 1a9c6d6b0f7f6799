// The navigation mesh's islands: polygons that can reach each other share a number, so that a
// destination on another island is known unreachable without a search.
#pragma once

#include <DetourNavMesh.h>

#include <vector>

namespace furtif {

class NavMeshIslands {
 public:
  // Numbers the polygons of `mesh`, which must outlive the labels.
  void label(const dtNavMesh& mesh);
  void clear();
  // The island of a polygon of the labelled mesh, or -1.
  int islandOf(dtPolyRef ref) const;

 private:
  // The polygon's number across all tiles, or -1.
  int polygonIndex(dtPolyRef ref) const;

  const dtNavMesh* mesh_ = nullptr;
  std::vector<int> islands_;        // by polygon index across tiles
  std::vector<int> tileFirstPoly_;  // by tile index: the index of its first polygon; one more at the end
};

}  // namespace furtif
