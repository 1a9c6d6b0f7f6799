/*
 * Scales an element down, never up, until its content size fits the parent, and widens its
 * sizeDelta so that the scaled element still covers the parent.
 */
#include "platform/ui/ShrinkToFit.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace furtif {

void ShrinkToFit::reflect(Reflector<ShrinkToFit>& r) {
  r.field("content", &ShrinkToFit::content);
  r.check([](const ShrinkToFit& fit) -> std::string {
    if (fit.content.x > 0.0f && fit.content.y > 0.0f) return "";
    return "ShrinkToFit.content must be above 0 on both axes";
  });
}

// Content of 1000x500 in 800x600 gives min(1, 0.8, 1.2) = 0.8. A size of 0 or less on either side
// gives 1, which also avoids dividing by zero.
float ShrinkToFit::fittingScale(Vector2 content, Vector2 available) {
  if (content.x <= 0.0f || content.y <= 0.0f || available.x <= 0.0f || available.y <= 0.0f) return 1.0f;
  return std::min({1.0f, available.x / content.x, available.y / content.y});
}

void ShrinkToFit::fit() {
  auto* rect = getComponent<RectTransform>();
  if (!rect) return;
  const Vector2 parent = rect->parentRect().size();
  const float scale = fittingScale(content, parent);
  // Stretched over the parent: size = parent + sizeDelta; scaled by `scale` it must still be
  // the parent's size.
  const Vector2 stretched = parent * (1.0f / scale - 1.0f);
  if (rect->sizeDelta != stretched) rect->sizeDelta = stretched;
  const Vector3 wanted(scale, scale, 1.0f);
  if (transform().localScale() != wanted) transform().setLocalScale(wanted);
}

FURTIF_COMPONENT(ShrinkToFit)

}  // namespace furtif
