// The engine's list of this frame's mesh draws; the front end reads it when it draws the scene.
#include <algorithm>
#include <vector>

#include "platform/Graphics.h"

namespace furtif {

namespace {

class GraphicsService final : public Graphics {
 public:
  using Graphics::Graphics;

  void drawMesh(std::shared_ptr<const Mesh> mesh, std::shared_ptr<const Material> material, Vector3 position,
                Quaternion rotation, int layer) override {
    if (!mesh || !material) return;
    draws_.push_back({std::move(mesh), std::move(material), position, rotation, std::clamp(layer, 0, 31)});
  }

  std::span<const MeshDraw> frameDraws() const override { return draws_; }

  void beginFrame() override { draws_.clear(); }
  void sceneUnloading() override { draws_.clear(); }

 private:
  std::vector<MeshDraw> draws_;
};

}  // namespace

FURTIF_SERVICE(GraphicsService, Graphics, 650)

}  // namespace furtif
