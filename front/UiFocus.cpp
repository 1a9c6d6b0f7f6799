/*
 * Keeps a focus on one control and turns a press on it into a UiAction for the caller to apply.
 * Moves and presses both rebuild the list of controls from the live UI, so the focus is checked
 * against what can be reached at that moment. Between calls only the reference to the focused
 * control and the shown flag remain. The list comes from collectUi, filtered through controlAt,
 * and all geometry comes from controlRect in screen pixels with y pointing up.
 */
#include "front/UiFocus.h"

#include <algorithm>
#include <limits>

namespace furtif::front {

namespace {

// Only a button can refuse, through `interactable`; a drop-down passes whatever its state.
bool takesPresses(const Component& control) {
  if (auto* button = dynamic_cast<const Button*>(&control)) return button->interactable;
  return true;
}

Vector2 directionOf(FocusMove move) {
  switch (move) {
    case FocusMove::Up: return {0.0f, 1.0f};
    case FocusMove::Down: return {0.0f, -1.0f};
    case FocusMove::Left: return {-1.0f, 0.0f};
    case FocusMove::Right: return {1.0f, 0.0f};
    case FocusMove::Next: break;
  }
  return {0.0f, 0.0f};
}

// Reading order: top to bottom, then left to right.
bool readsBefore(Component* a, Component* b) {
  const Vector2 ca = controlRect(*a).center();
  const Vector2 cb = controlRect(*b).center();
  if (std::abs(ca.y - cb.y) > 1.0f) return ca.y > cb.y;
  return ca.x < cb.x;
}

// The nearest control that lies toward `direction`; sideways distance counts double, so the
// focus keeps to its row or column.
Component* nearestToward(Component& from, Vector2 direction, const std::vector<Component*>& controls) {
  const Vector2 origin = controlRect(from).center();
  Component* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (Component* control : controls) {
    if (control == &from) continue;
    const Vector2 offset = controlRect(*control).center() - origin;
    const float along = glm::dot(offset, direction);
    // Drops controls behind the origin or level with it: for Right, one straight above has `along`
    // 0.
    if (along <= 1.0f) continue;
    const float across = std::abs(glm::dot(offset, Vector2{-direction.y, direction.x}));
    // Moving Right, a control 100 away and 40 off the row scores 180; one 150 away on the row
    // scores 150 and wins.
    const float score = along + 2.0f * across;
    if (score < bestScore) {
      bestScore = score;
      best = control;
    }
  }
  return best;
}

}  // namespace

std::vector<Component*> UiFocus::reachable(World& world) {
  std::vector<Component*> controls;
  for (const UiElement& element : collectUi(world)) {
    Component* owner = element.control.get();
    if (!owner && element.graphic) {
      // The same climb to the nearest enabled control as in controlAt, so that the comparison of
      // the two owners below can match.
      for (Transform* t = &element.graphic->transform(); t && !owner; t = t->parent()) {
        GameObject& object = t->gameObject();
        if (auto* button = object.getComponent<Button>(); button && button->enabled()) owner = button;
        else if (auto* dropdown = object.getComponent<Dropdown>(); dropdown && dropdown->enabled()) owner = dropdown;
      }
    }
    // A button's background and label both lead to the same owner, so the search keeps it in the
    // list once.
    if (!owner || !takesPresses(*owner) || std::find(controls.begin(), controls.end(), owner) != controls.end()) continue;
    // Its centre must reach it: a veil or another panel over it hides it from taps and focus alike.
    if (controlAt(world, controlRect(*owner).center()) == owner) controls.push_back(owner);
  }
  return controls;
}

void UiFocus::move(World& world, FocusMove direction) {
  std::vector<Component*> controls = reachable(world);
  shown_ = true;
  if (controls.empty()) {
    focused_ = {};
    return;
  }
  std::sort(controls.begin(), controls.end(), readsBefore);
  Component* current = focused_.get();
  const bool stillThere = current && std::find(controls.begin(), controls.end(), current) != controls.end();
  // With no focus yet, or one no longer reachable, the first control in reading order takes it,
  // whatever the direction.
  if (!stillThere) {
    focused_ = refTo(controls.front());
    return;
  }
  Component* next = nullptr;
  if (direction == FocusMove::Next) {
    auto it = std::find(controls.begin(), controls.end(), current);
    // `current` is known to be in the list here, so the increment is valid; after the last control
    // it wraps to the first.
    next = ++it == controls.end() ? controls.front() : *it;
  } else {
    next = nearestToward(*current, directionOf(direction), controls);
  }
  // Nothing lying that way leaves the focus where it is.
  if (next) focused_ = refTo(next);
}

std::optional<UiAction> UiFocus::press(World& world) {
  Component* control = focused_.get();
  const std::vector<Component*> controls = reachable(world);
  if (!control || std::find(controls.begin(), controls.end(), control) == controls.end()) {
    // The focused control went away (its panel closed): the press only finds the new first one.
    move(world, FocusMove::Next);
    return std::nullopt;
  }
  if (auto* dropdown = dynamic_cast<Dropdown*>(control)) {
    // Without this the modulo below would divide by zero.
    if (dropdown->options.empty()) return std::nullopt;
    // Wraps after the last entry: with 3 options, value 2 steps to 0.
    const int next = (dropdown->value() + 1) % static_cast<int>(dropdown->options.size());
    return UiAction{UiAction::Kind::Choose, refTo(&dropdown->gameObject()), next};
  }
  return UiAction{UiAction::Kind::Press, refTo(&control->gameObject()), 0};
}

void UiFocus::draw(Batch2D& batch) const {
  Component* control = focused_.get();
  if (!shown_ || !control || !control->gameObject().activeInHierarchy()) return;
  const Rect r = controlRect(*control);
  // 6% of the control's height, at least 3 pixels: 100 high gives 6, 40 high gives 3 rather than
  // 2.4.
  const float t = std::max(3.0f, r.height * 0.06f);
  const Color gold{0.98f, 0.78f, 0.26f, 1.0f};
  // The bottom and top bars reach out by `t` on both sides to fill the corners, so the side bars
  // need only the control's height.
  batch.rect(r.x - t, r.y - t, r.width + 2 * t, t, gold);
  batch.rect(r.x - t, r.y + r.height, r.width + 2 * t, t, gold);
  batch.rect(r.x - t, r.y, t, r.height, gold);
  batch.rect(r.x + r.width, r.y, t, r.height, gold);
}

}  // namespace furtif::front
