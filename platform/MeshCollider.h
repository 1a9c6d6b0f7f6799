// A static triangle mesh. `vertices` (local space) and `triangles` (three vertex indices each)
// come from the scene file; when both are empty the object's MeshRenderer mesh is used. A mesh
// collider never moves with a dynamic body; indices out of range are logged and the mesh is
// left empty.
#pragma once

#include <vector>

#include "platform/Collider.h"

namespace furtif {

class MeshCollider : public Collider {
 public:
  static void reflect(Reflector<MeshCollider>& r);

  std::vector<Vector3> vertices;
  std::vector<int> triangles;

  ColliderShape shape() const override { return ColliderShape::Mesh; }
  // The triangles in use (its own, or the renderer's), local space. Empty when invalid.
  void localTriangles(std::vector<Vector3>& vertices, std::vector<int>& triangles) const;
};

}  // namespace furtif
