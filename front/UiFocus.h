// Keyboard and gamepad focus over the UI: a direction moves the focus to the nearest control
// that way, and a press acts on the focused control as a tap would (a button is pressed, a
// drop-down steps to its next entry). Only controls a tap could reach count: one hidden under
// a dialog's veil cannot take the focus. The focus frame shows once keys or a gamepad moved it,
// and hides on the next tap.
#pragma once

#include <optional>
#include <vector>

#include "front/Batch2D.h"
#include "front/UiPointer.h"

namespace furtif::front {

enum class FocusMove { Up, Down, Left, Right, Next };

class UiFocus {
 public:
  void move(World& world, FocusMove direction);
  // What pressing the focused control asks for; none without a focus.
  std::optional<UiAction> press(World& world);
  // A tap hides the frame until keys move the focus again.
  void hide() { shown_ = false; }
  bool shown() const { return shown_; }
  Component* focused() const { return focused_.get(); }
  void draw(Batch2D& batch) const;

 private:
  // Controls a tap could reach now, in UI order.
  static std::vector<Component*> reachable(World& world);

  Ref<Component> focused_;
  bool shown_ = false;
};

}  // namespace furtif::front
