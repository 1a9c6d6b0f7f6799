// Draws the 3D scene: every enabled mesh renderer on an active object with its material colour,
// lit by the scene's directional light (or a default one), soft contact shadows on the ground
// under shadow casters, transparent materials blended back to front over everything opaque.
// Character models are posed from their Animator parameters (ModelPoser).
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "front/CameraView.h"
#include "front/Gl.h"
#include "front/MeshCache.h"
#include "front/ModelPoser.h"
#include "platform/World.h"

namespace furtif::front {

struct SceneStats {
  int drawn = 0;        // mesh draws, weapons included
  int transparent = 0;
  int shadows = 0;
};

class SceneRenderer {
 public:
  SceneRenderer();
  // Draws into the bound framebuffer of `width` x `height` pixels, clearing it first with the
  // camera's background. `scaledDelta` advances the model poses.
  SceneStats draw(World& world, int width, int height, float scaledDelta);
  // Forget everything tied to the scene's objects (call on a scene change).
  void sceneChanged();

  const CameraView& lastView() const { return view_; }
  const MeshCache& meshes() const { return meshes_; }
  const ModelPoser& poser() const { return poser_; }

 private:
  struct Item {
    const GpuMesh* mesh;
    glm::mat4 model;
    Color color;
    bool castShadow;
    float depth;
  };
  struct Light {
    Vector3 direction;  // the way the light travels
    Vector3 color;
    float shadowStrength;
  };

  void collect(World& world);
  void collectModel(const Animator& animator, std::size_t firstItem);
  Light sceneLight(World& world) const;
  void drawItems(std::span<const Item> items, const Light& light);
  void drawShadows(const Light& light);

  GlProgram lit_;
  GlProgram shadow_;
  GlVertexArray shadowQuad_;
  GlBuffer shadowQuadVertices_;
  MeshCache meshes_;
  ModelPoser poser_;
  CameraView view_;
  std::vector<Item> opaque_;
  std::vector<Item> transparent_;
  std::vector<Bounds> shadowCasters_;
  // Model parts waiting for their animator's pose: item index and animator.
  std::vector<std::pair<std::size_t, const Animator*>> posed_;
  std::vector<Item> collected_;
};

}  // namespace furtif::front
