// Taps on UI controls. A finger that goes down on a button or a drop-down belongs to the UI
// until it lifts: the game never sees it as a touch. A button runs its bindings when the finger
// lifts inside it; a drop-down opens its list, and a tap on an entry chooses it. While a list
// is open, a tap anywhere else only closes it.
//
// What a tap does is returned as a UiAction rather than done at once, so the front end applies
// it at a fixed point of the frame and can record it as a `furtif sim` action.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "front/UiElements.h"

namespace furtif::front {

struct UiAction {
  enum class Kind { Press, Choose };
  Kind kind = Kind::Press;
  Ref<GameObject> control;
  int value = 0;  // the entry, for Choose
};

struct OpenList {
  Ref<Dropdown> dropdown;
  std::vector<Rect> entries;  // screen pixels, entry 0 first
  float pixelsPerUnit = 1.0f;
};

class UiPointer {
 public:
  // A finger went down: true when the UI takes it.
  bool down(World& world, int finger, Vector2 point);
  // The finger lifted: true when it was the UI's; `action` is what the tap asks for, if anything.
  bool up(World& world, int finger, Vector2 point, std::optional<UiAction>& action);
  bool owns(int finger) const { return captures_.count(finger) != 0; }
  const std::optional<OpenList>& openList() const { return openList_; }
  void closeList() { openList_.reset(); }
  // Every finger lets go without tapping anything.
  void releaseAll() { captures_.clear(); }

 private:
  struct Capture {
    Ref<Button> button;
    Ref<Dropdown> dropdown;
    int entry = -1;  // an entry of the open list
  };

  int entryAt(Vector2 point) const;
  void open(Dropdown& dropdown);

  std::map<int, Capture> captures_;
  std::optional<OpenList> openList_;
};

// Where a control's own rectangle is on screen; empty without a RectTransform.
Rect controlRect(const Component& control);
// The button or drop-down a tap at `point` would reach (the topmost graphic decides), or null.
Component* controlAt(World& world, Vector2 point);

}  // namespace furtif::front
