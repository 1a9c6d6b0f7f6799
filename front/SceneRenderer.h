// Draws the 3D scene: every enabled mesh renderer on an active object and every mesh drawn for
// this frame through Graphics (view cones), with its material colour,
// lit by the scene's directional light (or a default one), soft contact shadows on the ground
// under shadow casters, transparent materials blended back to front over everything opaque.
// Character models are posed from their Animator parameters (ModelPoser).
//
// A software renderer pays for every draw call, so the frame is a handful of them: the
// built-in shapes are instanced (one call per shape), meshes that components build are merged
// into one world-space buffer, shadows are one instanced call, and transparent shapes take one
// depth call plus one colour call (each pixel shows their nearest surface, so a glass
// box shows one layer of glass, not its top and bottom). Meshes built by components blend
// without that depth pass: they are flat (view cones), and overlapping cones of two guards
// should both show. Those that lie flat under a camera that looks down go to the ground layer
// (front/GroundLayer.h): one buffer, one call, half resolution, laid over the scene.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "front/CameraView.h"
#include "front/Gl.h"
#include "front/GroundLayer.h"
#include "front/MeshCache.h"
#include "front/ModelPoser.h"
#include "platform/World.h"

namespace furtif::front {

struct SceneStats {
  int drawn = 0;        // meshes, held weapons included
  int transparent = 0;
  int shadows = 0;
  int drawCalls = 0;
};

class SceneRenderer {
 public:
  SceneRenderer();
  // Draws into the bound framebuffer of `width` x `height` pixels, clearing it first with the
  // camera's background. `scaledDelta` advances the model poses.
  SceneStats draw(World& world, int width, int height, float scaledDelta);

  const CameraView& lastView() const { return view_; }
  const SceneStats& lastStats() const { return stats_; }
  const MeshCache& meshes() const { return meshes_; }
  const ModelPoser& poser() const { return poser_; }

 private:
  struct Item {
    MeshShape shape;              // Custom: `custom` holds the triangles
    const DrawableMesh* custom;
    glm::mat4 model;
    Color color;
    bool castShadow;
    float depth;
    Color topColor{-1.0f};  // alpha below 0: the colour
  };
  struct Light {
    Vector3 direction;  // the way the light travels
    Vector3 color;
    float shadowStrength;
  };
  // A vertex array with its own growing buffers, for merged world-space triangles.
  struct MergedBatch {
    GlVertexArray vao;
    GlBuffer vertices;  // position, normal, colour
    GlBuffer indices;
    std::vector<float> vertexData;
    std::vector<std::uint32_t> indexData;
    void init();
    void clear() {
      vertexData.clear();
      indexData.clear();
    }
    void add(const DrawableMesh& mesh, const glm::mat4& model, Color color);
    void upload() const;
    void draw() const;
  };

  // A mesh drawn for this frame that may go to the ground layer.
  struct GroundDraw {
    std::shared_ptr<const Mesh> mesh;
    glm::mat4 model;
    Color color;
  };
  bool looksDown() const { return std::abs(view_.forward.y) >= 0.3f; }
  // The colour a flat, upward-facing surface of `color` takes under `light`.
  static Color litFlat(Color color, const Light& light);
  int drawGround(GLuint target, int width, int height, const Light& light);
  void collect(World& world);
  void collectFrameDraws(World& world);
  Light sceneLight(World& world) const;
  const GpuMesh* shapeMesh(MeshShape shape) const;
  const DrawableMesh& shapeDrawable(MeshShape shape) const { return shapeDrawables_[static_cast<std::size_t>(shape)]; }
  Bounds worldBounds(const Item& item) const;
  void useLit(const GlProgram& program, const Light& light) const;
  // The passes of a frame, in order; each returns its draw calls.
  int drawOpaque(const Light& light);
  int drawTransparent(GLuint target, int width, int height, const Light& light);
  int drawInstanced(std::span<const Item> items, const Light& light);
  int drawShadows(const Light& light);

  GlProgram instanced_;
  GlProgram bevelled_;
  GlProgram merged_;
  GlProgram shadow_;
  GroundLayer ground_;
  SceneStats stats_;
  std::vector<GroundDraw> groundDraws_;
  GlBuffer instances_;
  GlVertexArray shadowQuad_;
  GlBuffer shadowQuadVertices_;
  GlBuffer shadowInstances_;
  MergedBatch opaqueMerged_;
  MergedBatch transparentMerged_;
  MergedBatch transparentShapes_;
  std::array<DrawableMesh, 7> shapeDrawables_;  // CPU copies, for transparent shapes
  MeshCache meshes_;
  ModelPoser poser_;
  CameraView view_;
  std::vector<Item> collected_;
  std::vector<Item> opaque_;
  std::vector<Item> transparent_;
  std::vector<Bounds> shadowCasters_;
  std::vector<float> instanceData_;
  std::vector<std::pair<std::size_t, const Animator*>> posed_;
};

}  // namespace furtif::front
