// Draws a mesh with a material: a built-in shape, or triangles a component builds at run time
// (a view cone rebuilt every frame). Headless runs keep the data; the front end draws it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/Component.h"
#include "platform/Material.h"
#include "platform/Math.h"
#include "platform/Reflection.h"

namespace furtif {

enum class MeshShape { None = 0, Box = 1, Sphere = 2, Capsule = 3, Cylinder = 4, Plane = 5, Custom = 6 };

// Triangles in the object's local space.
struct Mesh {
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;  // empty: the renderer derives smooth per-vertex normals
  std::vector<Vector2> uv;       // texture coordinates; empty or one per vertex
  std::vector<std::uint32_t> indices;
  std::uint64_t version = 0;  // bump after every change so the renderer re-uploads
  void clear() {
    vertices.clear();
    normals.clear();
    uv.clear();
    indices.clear();
    ++version;
  }
  // Copies the vertices in (reusing capacity: a list refilled every frame allocates nothing once
  // it has grown). Non-empty normals and texture coordinates take the new length, new entries zero.
  void setVertices(std::span<const Vector3> positions);
  void setIndices(std::span<const std::uint32_t> triangles);
  // Each vertex gets the unit sum of its triangles' area-weighted normals (zero when it is in
  // no triangle); indices past the vertices are skipped.
  void recalculateNormals();
};

class MeshRenderer : public Component {
 public:
  static void reflect(Reflector<MeshRenderer>& r);

  MeshShape shape = MeshShape::Box;
  bool castShadows = true;

  // The material as shared with other renderers.
  const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
  void setSharedMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }
  // This renderer's own material: the first call replaces a shared one with a private copy.
  Material& material();

  Mesh& mesh() { return mesh_; }
  const Mesh& mesh() const { return mesh_; }

 protected:
  bool hasFrameSteps() const override { return false; }

 private:
  std::shared_ptr<Material> material_ = std::make_shared<Material>();
  bool ownsMaterial_ = false;
  Mesh mesh_;
};

}  // namespace furtif
