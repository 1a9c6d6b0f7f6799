/*
 * Edits mesh geometry, raising `version` on each change so that a stale copy can be noticed, and
 * gives a renderer a material of its own on demand.
 */
#include "platform/MeshRenderer.h"

namespace furtif {

void Mesh::setVertices(std::span<const Vector3> positions) {
  vertices.assign(positions.begin(), positions.end());
  // Normals and uv, once present, keep one entry per vertex. Added ones are zero and the old ones
  // are not recomputed.
  if (!normals.empty()) normals.resize(vertices.size(), Vector3(0.0f));
  if (!uv.empty()) uv.resize(vertices.size(), Vector2(0.0f));
  ++version;
}

void Mesh::setIndices(std::span<const std::uint32_t> triangles) {
  indices.assign(triangles.begin(), triangles.end());
  ++version;
}

void Mesh::recalculateNormals() {
  normals.assign(vertices.size(), Vector3(0.0f));
  const std::size_t count = vertices.size();
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    const std::uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
    // setIndices does not check its input, so a triangle that points past the vertices is skipped
    // here.
    if (a >= count || b >= count || c >= count) continue;
    // The cross product's length is twice the area: larger triangles weigh more.
    const Vector3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (Vector3& n : normals) {
    const float length = glm::length(n);
    // A vertex without triangles, or with degenerate ones alone, keeps a zero normal.
    n = length > 0.0f ? n / length : Vector3(0.0f);
  }
  ++version;
}

void MeshRenderer::reflect(Reflector<MeshRenderer>& r) {
  r.field("shape", &MeshRenderer::shape);
  r.field("castShadows", &MeshRenderer::castShadows);
  r.field("material", &MeshRenderer::material_);
}

// The first call copies the material, so changes through the reference do not reach others that
// share it; later calls return the same copy.
Material& MeshRenderer::material() {
  if (!ownsMaterial_) {
    material_ = std::make_shared<Material>(material_ ? *material_ : Material());
    ownsMaterial_ = true;
  }
  return *material_;
}

FURTIF_COMPONENT(MeshRenderer)

}  // namespace furtif
