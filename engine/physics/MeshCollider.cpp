/*
 * Supplies a collider's triangles from its own lists or, when both are empty, from the
 * MeshRenderer on the same object. Indices are checked against the vertex count before anything is
 * copied, so a refused mesh leaves both outputs empty and the reason in `fault`, if given.
 */
#include "platform/MeshCollider.h"

#include <string>

#include "platform/GameObject.h"
#include "platform/MeshRenderer.h"
#include "platform/Quote.h"

namespace furtif {

void MeshCollider::reflect(Reflector<MeshCollider>& r) {
  reflectBase(r);
  r.field("vertices", &MeshCollider::vertices);
  r.field("triangles", &MeshCollider::triangles);
}

FURTIF_COMPONENT(MeshCollider)

bool MeshCollider::localTriangles(std::vector<Vector3>& outVertices, std::vector<int>& outTriangles,
                                  std::string* fault) const {
  outVertices.clear();
  outTriangles.clear();
  auto refuse = [&](const std::string& why) {
    if (fault) *fault = "MeshCollider on " + quoteText(gameObject().path()) + ": " + why + "; the mesh is ignored";
    return false;
  };
  if (vertices.empty() && triangles.empty()) {
    auto* renderer = gameObject().getComponent<MeshRenderer>();
    // Having no renderer is no fault: the result is true with empty lists.
    if (!renderer) return true;
    const Mesh& mesh = renderer->mesh();
    for (std::uint32_t i : mesh.indices) {
      if (i >= mesh.vertices.size()) return refuse("renderer mesh index " + std::to_string(i) + " is out of range");
    }
    outVertices = mesh.vertices;
    // Integer division drops an incomplete last triangle: 8 indices keep 6. The collider's own
    // list is refused for that instead.
    outTriangles.assign(mesh.indices.begin(), mesh.indices.begin() + mesh.indices.size() / 3 * 3);
    return true;
  }
  if (triangles.size() % 3 != 0) {
    return refuse(std::to_string(triangles.size()) + " triangle indices is not a multiple of 3");
  }
  for (int i : triangles) {
    if (i < 0 || static_cast<std::size_t>(i) >= vertices.size()) {
      return refuse("triangle index " + std::to_string(i) + " is outside the " + std::to_string(vertices.size()) +
                    " vertices");
    }
  }
  outVertices = vertices;
  outTriangles = triangles;
  return true;
}

}  // namespace furtif
