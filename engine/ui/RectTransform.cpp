/*
 * Places a UI element relative to its parent's rectangle. Sizes are computed on demand by walking
 * up the parents until a canvas, or a parent that is neither canvas nor element, ends the chain.
 * The position lives in the Transform; before awake, an anchored position is only stored, and
 * awake applies it.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>

#include "engine/ui/Property.h"
#include "platform/GameObject.h"
#include "platform/ui/Canvas.h"

namespace furtif {

namespace {

// Where the anchors put the pivot, in the parent's local space.
Vector2 anchorReference(const RectTransform& element) {
  // Each axis is blended by the pivot: anchors 0 and 1 with pivot 0.5 give 0.5, the middle of the
  // parent.
  const Rect parent = element.parentRect();
  const Vector2 anchor = glm::mix(element.anchorMin, element.anchorMax, element.pivot);
  return parent.min() + parent.size() * anchor;
}

}  // namespace

Vector2 RectTransform::anchoredPosition() const {
  // Before creation a pending anchored position is the place; without one the Transform is,
  // so an element placed by its position and not yet shown keeps that place through a resize.
  if (!placed_ && hasPending_) return pending_;
  return Vector2(transform().localPosition()) - anchorReference(*this);
}

void RectTransform::setAnchoredPosition(Vector2 position) {
  pending_ = position;
  hasPending_ = true;
  // A canvas object is left alone because Canvas::placeOnScreen decides where it stands.
  if (!placed_ || gameObject().getComponent<Canvas>()) return;
  const Vector2 local = anchorReference(*this) + position;
  const Vector3 current = transform().localPosition();
  transform().setLocalPosition({local.x, local.y, current.z});
}

void RectTransform::awake() {
  // Must come before the call below, which would otherwise only store the position again.
  placed_ = true;
  if (hasPending_) setAnchoredPosition(pending_);
}

Rect RectTransform::parentRect() const {
  const Transform* parent = transform().parent();
  if (!parent) return {};
  const GameObject& owner = parent->gameObject();
  if (const auto* canvas = owner.getComponent<Canvas>()) return canvas->rect();
  if (const auto* element = owner.getComponent<RectTransform>()) return element->rect();
  return {};
}

Vector2 RectTransform::size() const {
  if (const auto* own = gameObject().getComponent<Canvas>()) return own->sizeDelta();
  // Anchors give a share of the parent and sizeDelta adds to it: a parent 800 wide, anchors 0.25
  // and 0.75 and a sizeDelta of 20 make 420.
  return parentRect().size() * (anchorMax - anchorMin) + sizeDelta;
}

Rect RectTransform::rect() const {
  const Vector2 s = size();
  // The pivot is the local origin: 200 wide with pivot 0.25 spans -50 to 150.
  return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

std::array<Vector3, 4> RectTransform::worldCorners() const {
  const Rect r = rect();
  const Transform& t = transform();
  return {t.transformPoint({r.x, r.y, 0.0f}), t.transformPoint({r.x, r.y + r.height, 0.0f}),
          t.transformPoint({r.x + r.width, r.y + r.height, 0.0f}), t.transformPoint({r.x + r.width, r.y, 0.0f})};
}

// The upright box around the four corners, so a rotated element gets a box larger than itself;
// depth is dropped.
Rect RectTransform::worldRect() const {
  const auto corners = worldCorners();
  Vector2 lo(corners[0]), hi(corners[0]);
  for (const auto& c : corners) {
    lo = glm::min(lo, Vector2(c));
    hi = glm::max(hi, Vector2(c));
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Canvas* RectTransform::canvas() const {
  for (const Transform* t = &transform(); t; t = t->parent()) {
    if (auto* c = t->gameObject().getComponent<Canvas>()) return c;
  }
  return nullptr;
}

[[maybe_unused]] static const bool furtifRegistered_RectTransform =
    registerComponentWith<RectTransform>("RectTransform", [](Reflector<RectTransform>& r, TypeInfo& type) {
      r.field("anchorMin", &RectTransform::anchorMin);
      r.field("anchorMax", &RectTransform::anchorMax);
      r.field("pivot", &RectTransform::pivot);
      r.field("sizeDelta", &RectTransform::sizeDelta);
      // Registered as a property so that loading or copying a value goes through the setter, which
      // also moves the Transform.
      type.addField(propertyField("anchoredPosition", &RectTransform::anchoredPosition,
                                  &RectTransform::setAnchoredPosition));
    });

}  // namespace furtif
