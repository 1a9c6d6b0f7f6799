#include "platform/MeshRenderer.h"

namespace furtif {

void MeshRenderer::reflect(Reflector<MeshRenderer>& r) {
  r.field("shape", &MeshRenderer::shape);
  r.field("castShadows", &MeshRenderer::castShadows);
  r.field("material", &MeshRenderer::material_);
}

Material& MeshRenderer::material() {
  if (!ownsMaterial_) {
    material_ = std::make_shared<Material>(material_ ? *material_ : Material());
    ownsMaterial_ = true;
  }
  return *material_;
}

FURTIF_COMPONENT(MeshRenderer)

}  // namespace furtif
