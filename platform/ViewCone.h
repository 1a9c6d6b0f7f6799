// A view cone laid on the floor and clipped by the world: the fan of quads a sight sensor draws.
//
// The cone is `quads` quads over headings heading - halfAngle .. heading + halfAngle (0 for +z,
// 90 for +x), from `nearDistance` to `farDistance` of its apex, `height` above `position`, in
// world coordinates. Each edge ray starts at the near edge and runs to the far edge on the
// default layers; a hit pulls that far point in to the hit's distance + nearDistance from
// `position` (so a clipped point lies `height` lower). Quad i is near A, far A, far B, near B
// (edge A at the lower heading), its triangles (0, 1, 2) and (2, 3, 0), its normals those
// Mesh::recalculateNormals gives.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math.h"
#include "platform/Physics.h"

namespace furtif {

struct ViewCone {
  Vector3 position{0.0f};
  float heading = 0.0f;    // degrees
  float halfAngle = 0.0f;  // degrees either side of the heading
  float nearDistance = 0.0f;
  float farDistance = 0.0f;
  float height = 0.0f;  // of the cone above `position`
  int quads = 0;        // none (or fewer) builds an empty cone
};

// What building a cone fills; kept from cone to cone so that it allocates nothing.
struct ViewConeLists {
  std::vector<Vector3> vertices;       // 4 per quad
  std::vector<std::uint32_t> indices;  // 6 per quad
  std::vector<Vector3> normals;        // 4 per quad
  std::vector<FanRay> rays;            // one per edge
  std::vector<RaycastHit> hits;
  // The edges' directions, near and far points one coordinate at a time (a run of every
  // edge's x, then of every y, ...), so that four edges or quads are worked at once.
  std::vector<float> edgeColumns;
};

// How the cone's edge rays are cast: each edge once, all in one Physics::raycastFan (an edge two
// quads share serves both), or one Physics::raycast per edge of every quad, as the cone is
// defined. Both build the same lists, bit for bit.
enum class ConeEdgeRays { CastOnce, CastForEachQuad };

// Fills `lists` with the cone; returns the number of rays cast.
int buildViewCone(Physics& physics, const ViewCone& cone, ViewConeLists& lists,
                  ConeEdgeRays rays = ConeEdgeRays::CastOnce);

}  // namespace furtif
