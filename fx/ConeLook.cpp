#include "fx/ConeLook.h"

#include <algorithm>
#include <cmath>

#include "fx/FlatShapes.h"
#include "platform/Graphics.h"
#include "platform/Math.h"
#include "platform/World.h"

namespace furtif {

void ConeLook::reflect(Reflector<ConeLook>&) {}

Color ConeLook::shownColor(Color ruled, bool sawPlayer, Color attackColor, const readable::DisplayOptions& options) {
  const Color shown = sawPlayer ? attackColor : ruled;
  if (!options.colorBlind) return shown;
  const Color& palette = sawPlayer ? readable::colorBlindAttack : readable::colorBlindIdle;
  return {palette.r, palette.g, palette.b, shown.a};
}

void ConeLook::start() { sensor_ = refTo(getComponent<NPCSensor_Sight>()); }

void ConeLook::update() {
  dashed_ = false;
  const NPCSensor_Sight* sensor = sensor_.get();
  const std::shared_ptr<const Mesh> cone = sensor ? sensor->coneMesh() : nullptr;
  if (!cone || !sensor->material) return;
  const readable::DisplayOptions& options = options_.read(world().prefs());
  const Color ruled = sensor->material->color();
  const bool sawPlayer = sensor->sawPlayerThisFrame();
  look_->setColor(shownColor(ruled, sawPlayer, sensor->attackColor, options));
  Graphics& graphics = world().service<Graphics>();
  if (look_->color() != ruled) graphics.restyle(cone.get(), look_);
  if (!options.colorBlind || !sawPlayer) return;
  buildDashes(*cone);
  const Color tint = glm::mix(look_->color(), Color(1.0f), 0.5f);
  dashMaterial_->setColor({tint.r, tint.g, tint.b, 0.9f});
  graphics.drawMesh(dashes_, dashMaterial_, Vector3(0.0f), Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
  dashed_ = true;
}

void ConeLook::buildDashes(const Mesh& cone) {
  // Quads of near A, far A, far B, near B: the outline runs from the first near point out along
  // the far points and back in to the last near point.
  const std::size_t quads = cone.vertices.size() / 4;
  outline_.clear();
  if (quads == 0) return;
  outline_.push_back(cone.vertices[0]);
  outline_.push_back(cone.vertices[1]);
  for (std::size_t i = 0; i < quads; ++i) outline_.push_back(cone.vertices[4 * i + 2]);
  outline_.push_back(cone.vertices[4 * quads - 1]);
  dashes_->clear();
  // Where along the pattern of dash and gap the current segment begins.
  float phase = 0.0f;
  const float period = dashLength + dashGap;
  for (std::size_t i = 1; i < outline_.size(); ++i) {
    const Vector3 a = outline_[i - 1];
    const Vector3 b = outline_[i];
    const float length = hypotenuse(b.x - a.x, b.z - a.z);
    if (!(length > 0.0f)) continue;
    for (float at = 0.0f; at < length;) {
      const bool inDash = phase < dashLength;
      const float boundary = inDash ? dashLength : period;
      const float to = std::min(length, at + (boundary - phase));
      if (inDash && to > at) flat::appendStrip(*dashes_, a + (b - a) * (at / length), a + (b - a) * (to / length), dashWidth);
      // Reaching the boundary (or a step too small to move `at`) flips between dash and gap.
      const bool reached = to < length || to <= at;
      phase = reached ? (inDash ? dashLength : 0.0f) : phase + (to - at);
      at = to;
    }
  }
}

FURTIF_COMPONENT(ConeLook)

}  // namespace furtif
