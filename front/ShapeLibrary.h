// Triangle meshes of the built-in mesh shapes, in the object's local space:
//   Box      1 x 1 x 1, centred
//   Sphere   diameter 1, centred
//   Capsule  height 2 along y, radius 0.5, centred
//   Cylinder height 2 along y, radius 0.5, centred
//   Plane    10 x 10 in x-z, facing +y
// Custom and None have no built-in mesh.
#pragma once

#include "platform/MeshRenderer.h"

namespace furtif::front {

// Smooth normals for the round shapes, flat ones for box and plane. Empty for Custom and None.
Mesh buildShapeMesh(MeshShape shape);

struct Bounds {
  Vector3 min{0.0f};
  Vector3 max{0.0f};
  bool empty = true;
  void add(Vector3 p);
  void add(const Bounds& other);
  Vector3 center() const { return (min + max) * 0.5f; }
  Vector3 size() const { return max - min; }
};

Bounds boundsOf(const Mesh& mesh);
// `local` seen through `matrix` (all eight corners).
Bounds transformBounds(const Bounds& local, const glm::mat4& matrix);

// The mesh to draw: its own normals, or when it has none (or not one per vertex) normals
// derived from its triangles. Empty when an index is out of range or the count is not a
// multiple of 3.
Mesh withNormals(const Mesh& mesh);

}  // namespace furtif::front
