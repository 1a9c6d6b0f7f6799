/*
 * Turns controller state into the axes, fingers, key taps and button presses that the rest of the
 * game reads. setState compares the new state with the old one and acts on fresh presses at once,
 * while the sticks are only stored there and reach InputService from beginFrame. The axis values
 * last fed and whether the aiming fingers are down are kept between frames, so that each frame
 * sends only what has to change.
 */
#include "engine/input/GamepadMapper.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/input/InputService.h"
#include "engine/ui/BoundButtons.h"
#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/World.h"

namespace furtif {

namespace {

// Where the right stick's fingers go, as parts of the screen height.
constexpr float aimReach = 0.25f;
constexpr float restingCorner = 0.08f;

// A reading from code may be anything: within -1..1, and NaN or infinity read centred.
Vector2 bounded(Vector2 stick) {
  // The finite test has to come before the clamp, because std::clamp passes NaN through.
  for (int i = 0; i < 2; ++i) stick[i] = std::isfinite(stick[i]) ? std::clamp(stick[i], -1.0f, 1.0f) : 0.0f;
  return stick;
}

}  // namespace

// The match is exact and case-sensitive: "lb" gives LeftShoulder, "LB" gives nothing.
std::optional<PadButton> padButtonNamed(std::string_view name) {
  for (std::size_t i = 0; i < padButtonNames.size(); ++i) {
    if (padButtonNames[i] == name) return static_cast<PadButton>(i);
  }
  return std::nullopt;
}

nlohmann::json PadState::toAction() const {
  nlohmann::json buttonList = nlohmann::json::array();
  for (std::size_t i = 0; i < padButtonNames.size(); ++i) {
    if (held(static_cast<PadButton>(i))) buttonList.push_back(padButtonNames[i]);
  }
  return {{"do", "pad"},
          {"leftStick", {leftStick.x, leftStick.y}},
          {"rightStick", {rightStick.x, rightStick.y}},
          {"buttons", std::move(buttonList)}};
}

GamepadMapper::GamepadMapper(World& world) : WorldService(world) {}

GamepadMapper& GamepadMapper::of(World& world) { return world.service<GamepadMapper>(); }

// The dead zone works on the length, not on each axis, so the direction is kept. (0.6, 0) becomes
// (0.6 - 0.2) / 0.8 = 0.5 along x; a full diagonal (1, 1), 1.41 long, is capped to about (0.71,
// 0.71). The early return also keeps a zero length out of the division.
Vector2 GamepadMapper::live(Vector2 stick) {
  stick = bounded(stick);
  const float length = glm::length(stick);
  if (length <= deadZone) return {0.0f, 0.0f};
  const float scaled = std::min(1.0f, (length - deadZone) / (1.0f - deadZone));
  return stick / length * scaled;
}

void GamepadMapper::setState(PadState state) {
  state.leftStick = bounded(state.leftStick);
  state.rightStick = bounded(state.rightStick);
  // Bounding comes first because NaN never equals itself: an unchanged state holding one would
  // count as a change on every call.
  if (state == state_) return;
  const PadState before = state_;
  // Stored before the recorder and the presses run, so that whatever they call already sees the
  // new state; the old one lives on in before for the comparison below.
  state_ = state;
  if (recorder_) {
    nlohmann::json action = state.toAction();
    // With the frame count at 10 between frames, the action is stamped 11, the frame whose
    // beginFrame first feeds these sticks.
    action["frame"] = world().time().frameCount() + 1;
    recorder_(action);
  }
  // Buttons that go down together act in PadButton order, and a release triggers nothing.
  for (std::size_t i = 0; i < padButtonNames.size(); ++i) {
    const auto button = static_cast<PadButton>(i);
    if (state.held(button) && !before.held(button)) buttonDown(button);
  }
}

void GamepadMapper::buttonDown(PadButton button) {
  if (menu_ && menu_->cardShown()) {
    if (button == PadButton::B) menu_->closeCard();
    return;
  }
  InputService& input = InputService::of(world());
  // Stays alive through the presses below, which follow from a pad state the recorder, if set, has
  // already received.
  const InputService::Unrecorded derived(input);
  const auto pressBound = [this](std::string_view operation) {
    if (Button* bound = boundButton(world(), operation)) bound->press();
  };
  switch (button) {
    case PadButton::A:
      if (playing(world())) pressBound("HitButtonA");
      else menuButtonDown(button);
      break;
    case PadButton::Start: pressBound("PauseButton"); break;
    case PadButton::LeftShoulder: input.keyTapped(keys::Alpha1); break;
    case PadButton::RightShoulder: input.keyTapped(keys::Alpha2); break;
    default: menuButtonDown(button); break;
  }
}

void GamepadMapper::menuButtonDown(PadButton button) {
  if (!menu_) return;
  switch (button) {
    case PadButton::A:
    case PadButton::X: menu_->pressFocused(); break;
    case PadButton::DpadUp: menu_->moveFocus(MenuStep::Up); break;
    case PadButton::DpadDown: menu_->moveFocus(MenuStep::Down); break;
    case PadButton::DpadLeft: menu_->moveFocus(MenuStep::Left); break;
    case PadButton::DpadRight: menu_->moveFocus(MenuStep::Right); break;
    default: break;
  }
}

void GamepadMapper::beginFrame() { feedSticks(); }

void GamepadMapper::feedSticks() {
  InputService& input = InputService::of(world());
  const InputService::Unrecorded derived(input);
  // Written only when they change, so the "stick" actions of a script keep their values.
  const Vector2 move = live(state_.leftStick);
  // The assignment in the argument remembers the value sent. A stick let go writes 0 once and then
  // leaves the axis alone.
  if (move.x != fedHorizontal_) input.setDeviceAxis("Horizontal", fedHorizontal_ = move.x);
  if (move.y != fedVertical_) input.setDeviceAxis("Vertical", fedVertical_ = move.y);

  const Vector2 aim = live(state_.rightStick);
  GameObject* player = world().findWithTag("Player");
  Camera* camera = Camera::main(world());
  const auto height = static_cast<float>(world().screen().height);
  // Losing the player, the camera or the screen height lifts the fingers just as a centred stick
  // does.
  if (glm::length(aim) <= 0.0f || !player || !camera || height <= 0.0f) {
    releaseAim();
    return;
  }
  const Vector3 centre = camera->worldToScreenPoint(player->transform().position());
  // Only the stick's direction counts, not how far it is pushed: on a screen 1000 high the finger
  // is 250 from the player. The point is worked out anew each frame, so it follows a moving
  // player. normalize cannot meet a zero length here, as that case has returned above.
  const Vector2 point = Vector2{centre.x, centre.y} + glm::normalize(aim) * (aimReach * height);
  if (aiming_) {
    input.fingerMove(aimingFinger, point);
    return;
  }
  // The resting finger goes down first: the rules aim with the second touch when the first
  // lies on the joystick.
  input.fingerDown(restingFinger, Vector2{restingCorner * height});
  input.fingerDown(aimingFinger, point);
  aiming_ = true;
}

void GamepadMapper::releaseAim() {
  // feedSticks calls this on every frame without aim, so fingers that are not down must not be
  // lifted again.
  if (!aiming_) return;
  aiming_ = false;
  InputService& input = InputService::of(world());
  // Lifted in the reverse order of going down, so the aiming finger stays the second touch until
  // it ends.
  input.fingerUp(aimingFinger);
  input.fingerUp(restingFinger);
}

FURTIF_SERVICE(GamepadMapper, GamepadMapper, 90)

}  // namespace furtif
