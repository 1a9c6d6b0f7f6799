/*
 * Queues input as it arrives and turns the queue into one frame's state in beginFrame, so queries
 * made during a frame agree with each other. Feeding calls append events to pending_ and pass a
 * matching action to the recorder. beginFrame first ages the touches, then applies the events in
 * arrival order and puts back those a finger cannot show yet. The queries read touches_,
 * downThisFrame_, held_ and deviceAxes_, which the feeding calls leave untouched until that step.
 */
#include "engine/input/InputService.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/World.h"

namespace furtif {

// The index is a position in touches(), not a finger id, so it can name another finger on the next
// frame. With no touches, even index 0 throws.
Touch Input::touch(int index) const {
  auto all = touches();
  if (index < 0 || index >= static_cast<int>(all.size())) {
    throw std::out_of_range("touch index " + std::to_string(index) + " outside the " +
                            std::to_string(all.size()) + " touches of this frame");
  }
  return all[static_cast<std::size_t>(index)];
}

bool Input::keyDown(std::string_view name) const {
  int code = keyCodeFromName(name);
  // An unknown name gives -1, which is answered with false before it can be looked up as a key
  // code.
  return code >= 0 && keyDown(code);
}

namespace {

bool lifted(const Touch& touch) {
  return touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
}

}  // namespace

InputService::InputService(World& world) : Input(world) {}

// The cast is unchecked, so it relies on the world's Input service being an InputService.
InputService& InputService::of(World& world) { return static_cast<InputService&>(world.service<Input>()); }

bool InputService::keyDown(int code) const { return downThisFrame_.count(code) != 0; }

bool InputService::keyHeld(int code) const { return held(code); }

namespace {

int deviceAxisIndex(std::string_view name) { return name == "Horizontal" ? 0 : name == "Vertical" ? 1 : -1; }

}  // namespace

float InputService::axis(std::string_view name) const {
  // Two keys for the same direction count once: right arrow plus d gives 1, not 2. Opposite
  // directions held together cancel to 0.
  auto either = [this](int a, int b) { return held(a) || held(b) ? 1.0f : 0.0f; };
  float keysAxis = 0.0f;
  if (name == "Horizontal") keysAxis = either(keys::RightArrow, 'd') - either(keys::LeftArrow, 'a');
  else if (name == "Vertical") keysAxis = either(keys::UpArrow, 'w') - either(keys::DownArrow, 's');
  else return 0.0f;
  // Other names have returned by now, so the index is 0 or 1. With d held and the stick at 0.5 the
  // sum 1.5 becomes 1; with a held it is -0.5.
  return std::clamp(keysAxis + deviceAxes_[deviceAxisIndex(name)], -1.0f, 1.0f);
}

void InputService::setDeviceAxis(std::string_view name, float value) {
  const int index = deviceAxisIndex(name);
  if (index < 0) throw std::invalid_argument("no device axis \"" + std::string(name) + "\" (Horizontal or Vertical)");
  // NaN would stick in every later sum.
  value = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
  // Compared with the queued value, not with deviceAxes_. If a stick goes 0, 0.5, 0 between two
  // frames, deviceAxes_ still reads 0, and comparing with it would drop the last event and leave
  // the axis at 0.5.
  if (value == pendingDeviceAxes_[index]) return;
  pendingDeviceAxes_[index] = value;
  Event event{EventKind::DeviceAxis, index};
  event.value = value;
  pending_.push_back(event);
  record({{"do", "stick"}, {"name", std::string(name)}, {"value", value}});
}

void InputService::record(nlohmann::json action) const {
  if (!recorder_ || muted_) return;
  // Events wait for the next beginFrame, so with frameCount() at 41 the action is stamped 42.
  action["frame"] = world().time().frameCount() + 1;
  recorder_(action);
}

void InputService::fingerDown(int fingerId, Vector2 position) {
  pending_.push_back({EventKind::FingerDown, fingerId, position, true});
  record({{"do", "touch"}, {"id", fingerId}, {"x", position.x}, {"y", position.y}, {"phase", "Began"}});
}

void InputService::fingerMove(int fingerId, Vector2 position) {
  pending_.push_back({EventKind::FingerMove, fingerId, position, true});
  record({{"do", "touch"}, {"id", fingerId}, {"x", position.x}, {"y", position.y}, {"phase", "Moved"}});
}

void InputService::fingerUp(int fingerId, std::optional<Vector2> position) {
  // The zero vector is a filler; hasPosition tells applyFingerEvent whether to use it or keep the
  // last position.
  pending_.push_back({EventKind::FingerUp, fingerId, position.value_or(Vector2{0.0f}), position.has_value()});
  nlohmann::json action{{"do", "touch"}, {"id", fingerId}, {"phase", "Ended"}};
  if (position) {
    action["x"] = position->x;
    action["y"] = position->y;
  }
  record(std::move(action));
}

void InputService::fingerCancel(int fingerId) {
  pending_.push_back({EventKind::FingerCancel, fingerId});
  record({{"do", "touch"}, {"id", fingerId}, {"phase", "Canceled"}});
}

void InputService::keyPressed(int code) {
  pending_.push_back({EventKind::KeyDown, code});
  record({{"do", "key"}, {"code", code}, {"action", "down"}});
}

void InputService::keyReleased(int code) {
  pending_.push_back({EventKind::KeyUp, code});
  record({{"do", "key"}, {"code", code}, {"action", "up"}});
}

// Queues two events but records one action without an "action" entry, so a replay sees a tap. A
// key that was already held ends up released.
void InputService::keyTapped(int code) {
  pending_.push_back({EventKind::KeyDown, code});
  pending_.push_back({EventKind::KeyUp, code});
  record({{"do", "key"}, {"code", code}});
}

void InputService::setScreenSize(int width, int height) {
  Event event{EventKind::Screen, width};
  event.height = height;
  pending_.push_back(event);
  record({{"do", "screen"}, {"width", width}, {"height", height}});
}

void InputService::setOrientation(DeviceOrientation orientation) {
  Event event{EventKind::Orientation};
  event.orientation = orientation;
  pending_.push_back(event);
  record({{"do", "orientation"}, {"orientation", static_cast<int>(orientation)}});
}

void InputService::releaseAll() {
  std::set<int> fingers;
  std::set<int> keysDown = held_;
  for (const Touch& touch : touches_) fingers.insert(touch.fingerId);
  for (const Event& event : pending_) {
    // Downs still in the queue count too, or they would take effect after the release and stay
    // down. The sets give one release per finger or key, and releasing a key that is already up
    // changes nothing.
    if (event.kind == EventKind::FingerDown) fingers.insert(event.id);
    if (event.kind == EventKind::KeyDown) keysDown.insert(event.id);
  }
  // The releases go through the feeding calls, so they queue behind earlier events and are
  // recorded like other input.
  for (int finger : fingers) fingerUp(finger);
  for (int code : keysDown) keyReleased(code);
  setDeviceAxis("Horizontal", 0.0f);
  setDeviceAxis("Vertical", 0.0f);
}

void InputService::beginFrame() {
  // Must run before the phases are reset, or a finger that ended last frame would turn Stationary
  // and seem to be down again.
  dropLiftedFingers();
  for (Touch& touch : touches_) touch.phase = TouchPhase::Stationary;
  downThisFrame_.clear();

  deferred_.clear();
  std::set<int> deferredFingers;
  // Example: with Down 7 and Up 7 queued, the Down shows Began and the Up is refused and waits. On
  // the next frame the touch is Stationary first, so the Up applies and shows Ended.
  for (const Event& event : pending_) {
    if (!isFingerEvent(event.kind)) {
      applyKeyOrScreenEvent(event);
      continue;
    }
    // Once one event of a finger waits, the later ones wait too, so their order holds.
    if (deferredFingers.count(event.id) != 0 || !applyFingerEvent(event)) {
      deferred_.push_back(event);
      deferredFingers.insert(event.id);
    }
  }
  // Swapped, not moved, so both keep their capacity and a quiet frame allocates nothing.
  std::swap(pending_, deferred_);
}

bool InputService::isFingerEvent(EventKind kind) {
  return kind == EventKind::FingerDown || kind == EventKind::FingerMove || kind == EventKind::FingerUp ||
         kind == EventKind::FingerCancel;
}

void InputService::dropLiftedFingers() { std::erase_if(touches_, lifted); }

Touch* InputService::findTouch(int fingerId) {
  for (Touch& touch : touches_) {
    if (touch.fingerId == fingerId) return &touch;
  }
  return nullptr;
}

bool InputService::applyFingerEvent(const Event& event) {
  Touch* touch = findTouch(event.id);
  switch (event.kind) {
    case EventKind::FingerDown:
      if (!touch) {
        touches_.push_back({event.id, event.position, TouchPhase::Began});
        return true;
      }
      // A touch holds one phase per frame, so a new Down waits while a Began or a lift is still to
      // be seen. A Stationary or Moved finger restarts in place, with no Ended in between.
      if (lifted(*touch) || touch->phase == TouchPhase::Began) return false;
      touch->position = event.position;
      touch->phase = TouchPhase::Began;
      return true;
    case EventKind::FingerMove:
      if (!touch || lifted(*touch)) return true;  // a stray move: nothing to move
      touch->position = event.position;
      // A finger that lands and moves in one frame keeps Began at its newest position, so the
      // start of the touch is not hidden.
      if (touch->phase != TouchPhase::Began) touch->phase = TouchPhase::Moved;
      return true;
    case EventKind::FingerUp:
    case EventKind::FingerCancel:
      if (!touch || lifted(*touch)) return true;
      if (touch->phase == TouchPhase::Began) return false;  // let this frame show the Began
      if (event.hasPosition) touch->position = event.position;
      touch->phase = event.kind == EventKind::FingerUp ? TouchPhase::Ended : TouchPhase::Canceled;
      return true;
    default:
      return true;
  }
}

void InputService::applyKeyOrScreenEvent(const Event& event) {
  switch (event.kind) {
    case EventKind::KeyDown:
      downThisFrame_.insert(event.id);
      held_.insert(event.id);
      break;
    case EventKind::KeyUp:
      // downThisFrame_ keeps the code, which is how a tap within one frame still reads as a
      // key-down.
      held_.erase(event.id);
      break;
    case EventKind::Screen:
      // A minimised window reports 0 x 0; layouts divide by the screen size, so keep the last.
      if (event.id > 0 && event.height > 0) {
        world().screen().width = event.id;
        world().screen().height = event.height;
      }
      break;
    case EventKind::Orientation:
      world().screen().orientation = event.orientation;
      break;
    case EventKind::DeviceAxis:
      // The id was checked by setDeviceAxis before queueing, so it is a valid index here.
      deviceAxes_[event.id] = event.value;
      break;
    default:
      break;
  }
}

FURTIF_SERVICE(InputService, Input, 100)

}  // namespace furtif
