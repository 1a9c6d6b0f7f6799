/*
 * Finds the control under a point and follows each finger from down to up. Going down records in
 * captures_ what the finger landed on: a button, a drop-down or an entry of the open list. Lifting
 * removes that record and compares it with the lift point, which yields an action, opens a list or
 * does nothing. At most one list is open, and while it is, its entries are tested before the
 * world's controls.
 */
#include "front/UiPointer.h"

namespace furtif::front {

Rect controlRect(const Component& control) {
  auto* rect = control.getComponent<RectTransform>();
  return rect ? rect->worldRect() : Rect{};
}

Component* controlAt(World& world, Vector2 point) {
  const std::vector<UiElement> elements = collectUi(world);
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    if (!it->screenRect.contains(point)) continue;
    if (Component* control = it->control.get()) {
      if (dynamic_cast<Button*>(control) || dynamic_cast<Dropdown*>(control)) return control;
      // A control of another kind lets the tap fall through to what lies below.
      continue;
    }
    Graphic* graphic = it->graphic.get();
    if (!graphic || !graphic->raycastTarget) continue;
    // The topmost graphic decides; it belongs to the nearest control above it, if any.
    for (Transform* t = &graphic->transform(); t; t = t->parent()) {
      GameObject& object = t->gameObject();
      if (auto* button = object.getComponent<Button>(); button && button->enabled()) return button;
      if (auto* dropdown = object.getComponent<Dropdown>(); dropdown && dropdown->enabled()) return dropdown;
    }
    // A graphic with no control above it still stops the search, so a veil blocks the controls
    // under it.
    return nullptr;
  }
  return nullptr;
}

int UiPointer::entryAt(Vector2 point) const {
  if (!openList_) return -1;
  for (std::size_t i = 0; i < openList_->entries.size(); ++i) {
    if (openList_->entries[i].contains(point)) return static_cast<int>(i);
  }
  return -1;
}

bool UiPointer::down(World& world, int finger, Vector2 point) {
  // The list's drop-down is gone: the list goes too, and this tap reaches the controls as usual.
  if (openList_ && !openList_->dropdown) openList_.reset();
  if (openList_) {
    const int entry = entryAt(point);
    // Anything else but an entry closes the list; the tap goes no further.
    captures_[finger] = Capture{{}, entry >= 0 ? openList_->dropdown : Ref<Dropdown>{}, entry};
    // The capture stays, with no drop-down and entry -1, so the lift still belongs to the UI but
    // asks for nothing.
    if (entry < 0) openList_.reset();
    return true;
  }
  Component* control = controlAt(world, point);
  if (auto* button = dynamic_cast<Button*>(control)) {
    captures_[finger] = Capture{refTo(button), {}, -1};
    return true;
  }
  if (auto* dropdown = dynamic_cast<Dropdown*>(control)) {
    captures_[finger] = Capture{{}, refTo(dropdown), -1};
    return true;
  }
  return false;
}

bool UiPointer::up(World&, int finger, Vector2 point, std::optional<UiAction>& action) {
  action.reset();
  auto it = captures_.find(finger);
  if (it == captures_.end()) return false;
  // Copied because the erase below destroys the stored capture.
  const Capture capture = it->second;
  captures_.erase(it);
  if (capture.entry >= 0) {
    Dropdown* dropdown = capture.dropdown.get();
    if (dropdown && entryAt(point) == capture.entry) {
      action = UiAction{UiAction::Kind::Choose, refTo(&dropdown->gameObject()), capture.entry};
    }
    // Sliding from one entry to another chooses nothing but closes the list; lifting off the
    // entries leaves it open.
    if (dropdown && entryAt(point) >= 0) openList_.reset();
    return true;
  }
  if (Button* button = capture.button.get(); button && controlRect(*button).contains(point)) {
    action = UiAction{UiAction::Kind::Press, refTo(&button->gameObject()), 0};
  } else if (Dropdown* dropdown = capture.dropdown.get(); dropdown && controlRect(*dropdown).contains(point)) {
    open(*dropdown);
  }
  return true;
}

void UiPointer::open(Dropdown& dropdown) {
  const Rect own = controlRect(dropdown);
  OpenList list{refTo(&dropdown), {}, 1.0f};
  // The height test avoids a division by zero. A 30-unit control shown 60 pixels high gives 2,
  // which later scales the list's font.
  if (auto* rect = dropdown.getComponent<RectTransform>(); rect && rect->rect().height > 0.0f) {
    list.pixelsPerUnit = own.height / rect->rect().height;
  }
  const float height = own.height > 0.0f ? own.height : 30.0f;
  const auto count = static_cast<float>(dropdown.options.size());
  // Below the control, unless the screen ends first: then above it.
  const bool above = own.y - height * count < 0.0f;
  for (std::size_t i = 0; i < dropdown.options.size(); ++i) {
    const float step = height * static_cast<float>(i + 1);
    // With rows 40 high and 4 options, a control at y 100 opens upward, entry 0 at 140 and entry 1
    // at 180; at y 300 it opens downward, entry 0 at 260.
    const float y = above ? own.y + own.height + step - height : own.y - step;
    list.entries.push_back({own.x, y, own.width, height});
  }
  openList_ = std::move(list);
}

}  // namespace furtif::front
