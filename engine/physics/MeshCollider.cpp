#include "platform/MeshCollider.h"

#include <string>

#include "platform/GameObject.h"
#include "platform/MeshRenderer.h"
#include "platform/World.h"

namespace furtif {

void MeshCollider::reflect(Reflector<MeshCollider>& r) {
  reflectBase(r);
  r.field("vertices", &MeshCollider::vertices);
  r.field("triangles", &MeshCollider::triangles);
}

FURTIF_COMPONENT(MeshCollider)

void MeshCollider::localTriangles(std::vector<Vector3>& outVertices, std::vector<int>& outTriangles) const {
  outVertices.clear();
  outTriangles.clear();
  if (vertices.empty() && triangles.empty()) {
    if (auto* renderer = gameObject().getComponent<MeshRenderer>()) {
      const Mesh& mesh = renderer->mesh();
      outVertices = mesh.vertices;
      for (std::uint32_t i : mesh.indices) {
        if (i >= mesh.vertices.size()) {
          outVertices.clear();
          outTriangles.clear();
          return;
        }
        outTriangles.push_back(static_cast<int>(i));
      }
      outTriangles.resize(outTriangles.size() / 3 * 3);
    }
    return;
  }
  if (triangles.size() % 3 != 0) {
    world().log().error("MeshCollider on '" + gameObject().path() + "': " + std::to_string(triangles.size()) +
                        " triangle indices is not a multiple of 3; the mesh is ignored");
    return;
  }
  for (int i : triangles) {
    if (i < 0 || static_cast<std::size_t>(i) >= vertices.size()) {
      world().log().error("MeshCollider on '" + gameObject().path() + "': triangle index " + std::to_string(i) +
                          " is outside the " + std::to_string(vertices.size()) + " vertices; the mesh is ignored");
      return;
    }
  }
  outVertices = vertices;
  outTriangles = triangles;
}

}  // namespace furtif
