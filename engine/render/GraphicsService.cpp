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
    if (const Restyle* style = restyleOf(mesh.get())) material = style->material;
    draws_.push_back({std::move(mesh), std::move(material), position, rotation, std::clamp(layer, 0, 31)});
  }

  void restyle(const Mesh* mesh, std::shared_ptr<const Material> material) override {
    if (!mesh || !material) return;
    for (MeshDraw& draw : draws_) {
      if (draw.mesh.get() == mesh) draw.material = material;
    }
    if (Restyle* style = restyleOf(mesh)) style->material = std::move(material);
    else restyles_.push_back({mesh, std::move(material)});
  }

  std::span<const MeshDraw> frameDraws() const override { return draws_; }

  void beginFrame() override { clear(); }
  void sceneUnloading() override { clear(); }

 private:
  struct Restyle {
    const Mesh* mesh;
    std::shared_ptr<const Material> material;
  };

  Restyle* restyleOf(const Mesh* mesh) {
    for (Restyle& style : restyles_) {
      if (style.mesh == mesh) return &style;
    }
    return nullptr;
  }
  void clear() {
    draws_.clear();
    restyles_.clear();
  }

  std::vector<MeshDraw> draws_;
  // A few a frame (the guards shown in a look of the display's): a list beats a map.
  std::vector<Restyle> restyles_;
};

}  // namespace

FURTIF_SERVICE(GraphicsService, Graphics, 650)

}  // namespace furtif
