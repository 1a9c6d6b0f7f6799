// What the renderer draws from: GPU copies of the built-in shapes, uploaded once, and for each
// renderer with its own mesh a drawable copy (normals filled in, bounds known) that is rebuilt
// whenever the mesh's version (or vertex count) changes — view cones change every frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "front/Gl.h"
#include "front/ShapeLibrary.h"
#include "platform/MeshRenderer.h"
#include "platform/Object.h"

namespace furtif::front {

// A built-in shape on the GPU. Attributes 0 (position) and 1 (normal) come from its own
// buffer; the renderer points the per-instance attributes at its instance buffer.
struct GpuMesh {
  GlVertexArray vao;
  GlBuffer vertices;  // interleaved position, normal
  GlBuffer indices;
  GLsizei indexCount = 0;
  Bounds bounds;

  void upload(const Mesh& mesh);
};

struct DrawableMesh {
  Mesh mesh;  // one normal per vertex, indices checked
  Bounds bounds;
};

class MeshCache {
 public:
  MeshCache();
  const GpuMesh& shape(MeshShape shape) const { return shapes_[static_cast<std::size_t>(shape)]; }
  // The drawable copy of a renderer's own mesh; null when it has no triangles.
  const DrawableMesh* customFor(const MeshRenderer& renderer);
  // The drawable copy of a mesh drawn for this frame only (platform/Graphics.h).
  const DrawableMesh* frameMeshFor(const std::shared_ptr<const Mesh>& mesh);
  // Drops the copies of renderers and frame meshes not seen since the last call.
  void prune();
  void clear() {
    custom_.clear();
    frame_.clear();
  }
  std::size_t customCount() const { return custom_.size() + frame_.size(); }
  // Times a renderer's mesh was rebuilt (a test watches the version through it).
  std::uint64_t rebuilds() const { return rebuilds_; }

 private:
  struct Custom {
    Ref<const MeshRenderer> owner;
    std::uint64_t version = ~0ull;
    std::size_t vertexCount = ~std::size_t{0};
    bool seen = true;
    DrawableMesh drawable;
  };
  struct FrameMesh {
    std::weak_ptr<const Mesh> owner;
    std::uint64_t version = ~0ull;
    std::size_t vertexCount = ~std::size_t{0};
    bool seen = true;
    DrawableMesh drawable;
  };
  // Rebuilds `drawable` when the mesh changed since `version` / `vertexCount` were taken.
  void refresh(const Mesh& mesh, std::uint64_t& version, std::size_t& vertexCount, DrawableMesh& drawable);

  std::array<GpuMesh, 7> shapes_;
  std::unordered_map<const MeshRenderer*, Custom> custom_;
  std::unordered_map<const Mesh*, FrameMesh> frame_;
  std::uint64_t rebuilds_ = 0;
};

}  // namespace furtif::front
