// GPU copies of the meshes the scene draws: the built-in shapes once, and each renderer's own
// mesh, uploaded again whenever its version changes (view cones change every frame).
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include "front/Gl.h"
#include "front/ShapeLibrary.h"
#include "platform/MeshRenderer.h"
#include "platform/Object.h"

namespace furtif::front {

struct GpuMesh {
  GlVertexArray vao;
  GlBuffer vertices;  // interleaved position, normal
  GlBuffer indices;
  GLsizei indexCount = 0;
  Bounds bounds;
  std::size_t capacity = 0;  // floats the vertex buffer holds
  std::size_t indexCapacity = 0;

  void upload(const Mesh& mesh);
  void draw() const;
};

class MeshCache {
 public:
  MeshCache();
  // The mesh to draw for `renderer`, or null when it has nothing to draw.
  const GpuMesh* meshFor(const MeshRenderer& renderer);
  const GpuMesh& shape(MeshShape shape) const { return shapes_[static_cast<std::size_t>(shape)]; }
  // Drops the meshes of renderers not seen since the last call.
  void prune();
  void clear() { custom_.clear(); }
  std::size_t customCount() const { return custom_.size(); }
  std::uint64_t uploads() const { return uploads_; }

 private:
  struct Custom {
    Ref<const MeshRenderer> owner;
    std::uint64_t version = ~0ull;
    std::size_t vertexCount = ~std::size_t{0};
    bool seen = true;
    GpuMesh gpu;
  };
  std::array<GpuMesh, 7> shapes_;
  std::unordered_map<const MeshRenderer*, Custom> custom_;
  std::uint64_t uploads_ = 0;
};

}  // namespace furtif::front
