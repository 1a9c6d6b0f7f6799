/*
 * Flattens the enabled canvases into one list of elements with their screen rectangles, in draw
 * order. Each tree is walked parent first, then children in order, and an inactive object cuts off
 * its whole subtree.
 */
#include "front/UiElements.h"

#include "engine/ui/UiSystem.h"

namespace furtif::front {

namespace {

void collectTree(GameObject& object, std::vector<UiElement>& out) {
  if (!object.activeInHierarchy()) return;
  if (auto* rect = object.getComponent<RectTransform>()) {
    const Rect local = rect->rect();
    const Rect screen = rect->worldRect();
    // Screen pixels per local unit: a height of 50 shown as 100 gives 2. Width steps in when the
    // height is zero.
    const float scale = local.height > 0.0f ? screen.height / local.height
                        : local.width > 0.0f ? screen.width / local.width : 1.0f;
    bool drawn = false;
    for (const auto& component : object.components()) {
      auto* graphic = dynamic_cast<Graphic*>(component.get());
      if (graphic && graphic->alive() && graphic->enabled()) {
        out.push_back({refTo(graphic), {}, screen, scale});
        drawn = true;
      }
    }
    // A control with no enabled graphic on its own object still gets an entry, with the graphic
    // left empty.
    if (!drawn) {
      Component* control = object.getComponent<Button>();
      if (!control) control = object.getComponent<Dropdown>();
      if (control && control->enabled()) out.push_back({{}, refTo(control), screen, scale});
    }
  }
  for (Transform* child : object.transform().children()) collectTree(child->gameObject(), out);
}

}  // namespace

std::vector<UiElement> collectUi(World& world) {
  std::vector<UiElement> elements;
  auto* ui = world.findService<UiSystem>();
  if (!ui) return elements;
  for (Canvas* canvas : ui->canvasesInDrawOrder()) {
    if (canvas->enabled()) collectTree(canvas->gameObject(), elements);
  }
  return elements;
}

}  // namespace furtif::front
