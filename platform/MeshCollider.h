// A static triangle mesh. `vertices` (local space) and `triangles` (three vertex indices each)
// come from the scene file; when both are empty the object's MeshRenderer mesh is used. A mesh
// collider never moves with a dynamic body; a bad index list is logged once and the mesh is
// treated as empty until it is fixed.
#pragma once

#include <string>
#include <vector>

#include "platform/Collider.h"

namespace furtif {

class MeshCollider : public Collider {
 public:
  static void reflect(Reflector<MeshCollider>& r);

  std::vector<Vector3> vertices;
  std::vector<int> triangles;

  ColliderShape shape() const override { return ColliderShape::Mesh; }
  // The triangles in use (its own, or the renderer's), local space. False, with both lists empty
  // and `fault` saying why, when the index list is bad.
  bool localTriangles(std::vector<Vector3>& vertices, std::vector<int>& triangles, std::string* fault = nullptr) const;
};

}  // namespace furtif
