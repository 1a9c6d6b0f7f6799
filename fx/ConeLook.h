// How a guard's view cone is shown, beside the sight sensor that draws it: a cone whose pass saw
// the player this frame is shown in the attack colour even when the last collider of the pass
// left the idle colour in the material, and the colour-blind palette turns the cones blue and
// orange with a dashed edge on an attacking one. The sensor's material keeps the colour the
// rules wrote; this restyles the frame's draw of the cone (platform/Graphics.h). Display only.
#pragma once

#include <memory>
#include <vector>

#include "ai/NPCSensor_Sight.h"
#include "fx/ReadableLook.h"
#include "platform/Component.h"
#include "platform/Material.h"
#include "platform/MeshRenderer.h"
#include "platform/Reflection.h"

namespace furtif {

class ConeLook : public Component {
 public:
  static void reflect(Reflector<ConeLook>& r);

  static constexpr float dashLength = 0.6f;
  static constexpr float dashGap = 0.45f;
  static constexpr float dashWidth = 0.16f;

  // The colour the cone is shown in for a material holding `ruled`.
  static Color shownColor(Color ruled, bool sawPlayer, Color attackColor, const readable::DisplayOptions& options);

  // This frame's look: the colour shown and whether the edge is dashed.
  Color shownColor() const { return look_->color(); }
  bool dashed() const { return dashed_; }

 protected:
  void start() override;
  void update() override;

 private:
  // Dashes along the cone's outline (its far points, then the two sides) into `dashes_`.
  void buildDashes(const Mesh& cone);

  Ref<NPCSensor_Sight> sensor_;
  std::shared_ptr<Material> look_ = std::make_shared<Material>("ConeLook");
  std::shared_ptr<Mesh> dashes_ = std::make_shared<Mesh>();
  std::shared_ptr<Material> dashMaterial_ = std::make_shared<Material>("ConeDashes");
  std::vector<Vector3> outline_;
  bool dashed_ = false;
  readable::DisplayOptionsWatch options_;
};

}  // namespace furtif
