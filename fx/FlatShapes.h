// Flat shapes on the ground for the display aids, appended to a mesh in the space they are
// given in: rings, discs, strips. Normals point up; a mesh emptied with `Mesh::clear` and refilled every
// frame allocates nothing once its lists have grown.
#pragma once

#include "platform/Math.h"
#include "platform/MeshRenderer.h"

namespace furtif::flat {

inline constexpr int ringSegments = 64;

// A ring from `inner` to `outer` around `centre` in the x-z plane (a disc when `inner` is 0).
void appendRing(Mesh& mesh, Vector3 centre, float inner, float outer, int segments = ringSegments);
// A strip `width` wide from `a` to `b`, in the x-z plane.
void appendStrip(Mesh& mesh, Vector3 a, Vector3 b, float width);

}  // namespace furtif::flat
