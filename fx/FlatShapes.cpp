/*
 * Appends upward-facing triangles to a caller's mesh, which is never cleared here. Each shape
 * numbers its indices from the vertex count found on entry, so several shapes can share one mesh.
 */
#include "fx/FlatShapes.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace furtif::flat {

namespace {

// Splits into triangles a-b-c and c-d-a, so the corners must come in order around the edge.
void appendQuad(Mesh& mesh, Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
  const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
  mesh.vertices.insert(mesh.vertices.end(), {a, b, c, d});
  mesh.normals.insert(mesh.normals.end(), 4, axis::up);
  mesh.indices.insert(mesh.indices.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
}

}  // namespace

void appendRing(Mesh& mesh, Vector3 centre, float inner, float outer, int segments) {
  if (!(outer > inner) || segments < 3) return;
  const float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(segments);
  const auto at = [&](float radius, int i) {
    // The wrap makes the last segment end on exactly the starting points: with 64 segments, i = 64
    // gives angle 0.
    const float angle = step * static_cast<float>(i % segments);
    return centre + Vector3(std::cos(angle) * radius, 0.0f, std::sin(angle) * radius);
  };
  if (inner > 0.0f) {
    for (int i = 0; i < segments; ++i) appendQuad(mesh, at(inner, i), at(outer, i), at(outer, i + 1), at(inner, i + 1));
    return;
  }
  // A disc: one triangle per segment around a shared centre (not a strip of quads, which the
  // renderer would take for a view cone and outline).
  const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
  mesh.vertices.push_back(centre);
  for (int i = 0; i < segments; ++i) mesh.vertices.push_back(at(outer, i));
  mesh.normals.insert(mesh.normals.end(), static_cast<std::size_t>(segments) + 1, axis::up);
  const auto n = static_cast<std::uint32_t>(segments);
  for (std::uint32_t i = 0; i < n; ++i) mesh.indices.insert(mesh.indices.end(), {first + 1 + i, first + 1 + (i + 1) % n, first});
}

void appendStrip(Mesh& mesh, Vector3 a, Vector3 b, float width) {
  const Vector3 along{b.x - a.x, 0.0f, b.z - a.z};
  const float length = hypotenuse(along.x, along.z);
  // Also skips a purely vertical strip, whose zero ground length would be a divisor below.
  if (!(length > 0.0f)) return;
  // Half the width to either side: along (3, 0, 4) with width 1 gives (-0.4, 0, 0.3).
  const Vector3 side = Vector3(-along.z, 0.0f, along.x) * (0.5f * width / length);
  appendQuad(mesh, a - side, b - side, b + side, a + side);
}

}  // namespace furtif::flat
