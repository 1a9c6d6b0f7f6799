/*
 * Fits a canvas to the screen: its transform sits at the screen's centre and is scaled by a
 * factor, so children work in canvas units while world positions are in pixels. awake registers
 * the canvas and lays it out once; later refreshLayout calls act only when the screen or factor
 * has changed.
 */
#include "platform/ui/Canvas.h"

#include <utility>
#include <vector>

#include "engine/ui/UiSystem.h"
#include "platform/World.h"
#include "platform/ui/RectTransform.h"

namespace furtif {

namespace {

Vector2 screenSizeOf(const World& world) {
  return {static_cast<float>(world.screen().width), static_cast<float>(world.screen().height)};
}

// Every RectTransform under `root`, parents before children.
void collectElements(Transform& root, std::vector<RectTransform*>& out) {
  for (Transform* child : root.children()) {
    if (auto* element = child->gameObject().getComponent<RectTransform>()) out.push_back(element);
    collectElements(*child, out);
  }
}

}  // namespace

void Canvas::reflect(Reflector<Canvas>& r) {
  r.field("scaleFactor", &Canvas::scaleFactor);
  r.field("referenceHeight", &Canvas::referenceHeight);
  r.field("sortingOrder", &Canvas::sortingOrder);
  r.state("size", &Canvas::size_);
}

// The result is above 0 in every branch, so callers can divide by it. With referenceHeight 720, a
// 1920x1080 screen gives 1080 / 720 = 1.5; a portrait 1080x1920 one divides its width instead and
// also gives 1.5.
float Canvas::effectiveScaleFactor() const {
  const float width = static_cast<float>(world().screen().width);
  const float height = static_cast<float>(world().screen().height);
  if (referenceHeight > 0.0f && height > 0.0f) {
    if (width > 0.0f && width < height) return width / referenceHeight;
    return height / referenceHeight;
  }
  return scaleFactor > 0.0f ? scaleFactor : 1.0f;
}

Vector2 Canvas::sizeDelta() const {
  if (laidOut_) return size_;
  return screenSizeOf(world()) / effectiveScaleFactor();
}

void Canvas::refreshLayout() {
  const Vector2 screen = screenSizeOf(world());
  const float factor = effectiveScaleFactor();
  if (laidOut_ && screen == screenSize_ && factor == factor_) return;

  // Anchored positions depend on the parent's size, so they must be read before placeOnScreen
  // changes it and written back after. On the first layout there is no earlier size to read them
  // against.
  std::vector<RectTransform*> elements;
  std::vector<Vector2> anchored;
  if (laidOut_) {
    collectElements(transform(), elements);
    for (auto* e : elements) anchored.push_back(e->anchoredPosition());
  }
  placeOnScreen(screen, factor);
  for (std::size_t i = 0; i < elements.size(); ++i) elements[i]->setAnchoredPosition(anchored[i]);
}

void Canvas::placeOnScreen(Vector2 screenSize, float factor) {
  screenSize_ = screenSize;
  factor_ = factor;
  size_ = screenSize / factor;
  laidOut_ = true;
  transform().setPosition({screenSize.x * 0.5f, screenSize.y * 0.5f, 0.0f});
  transform().setRotation(Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
  transform().setLocalScale(Vector3(factor));
}

void Canvas::awake() {
  world().service<UiSystem>().addCanvas(*this);
  refreshLayout();
}

FURTIF_COMPONENT(Canvas)

}  // namespace furtif
