/*
 * Keeps the open SDL controllers in a map keyed by instance id and merges them into a single
 * PadState. Device events open and close entries, button events are latched between reads, and
 * state combines those latched presses with what SDL reports as held at that moment.
 */
#include "front/Gamepads.h"

#include <SDL.h>

#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace furtif::front {

namespace {

constexpr std::array<std::pair<SDL_GameControllerButton, PadButton>, 10> buttonMap{{
    {SDL_CONTROLLER_BUTTON_A, PadButton::A},
    {SDL_CONTROLLER_BUTTON_B, PadButton::B},
    {SDL_CONTROLLER_BUTTON_X, PadButton::X},
    {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::RightShoulder},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DpadRight},
}};

// Buttons missing from the table give nullopt, which buttonWentDown turns into no press at all.
std::optional<PadButton> padButtonOf(int sdlButton) {
  for (const auto& [sdl, pad] : buttonMap) {
    if (sdl == sdlButton) return pad;
  }
  return std::nullopt;
}

}  // namespace

Gamepads::Gamepads() {
  available_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  // The pads present now arrive as SDL_CONTROLLERDEVICEADDED events, as later ones do.
}

// The controllers are closed while their subsystem is still running, and it is quit only if its
// own start succeeded.
Gamepads::~Gamepads() {
  for (auto& [instance, pad] : pads_) SDL_GameControllerClose(pad);
  if (available_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::added(int deviceIndex) {
  if (!available_ || !SDL_IsGameController(deviceIndex)) return;
  // The event's device index can shift as pads come and go, so the stable instance id is the key;
  // a pad already open is not opened twice.
  const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (instance < 0 || pads_.count(instance)) return;
  if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) pads_.emplace(instance, pad);
}

void Gamepads::removed(std::int32_t instance) {
  auto it = pads_.find(instance);
  if (it == pads_.end()) return;
  SDL_GameControllerClose(it->second);
  pads_.erase(it);
}

void Gamepads::buttonWentDown(int sdlButton) {
  PadState pressed;
  if (const std::optional<PadButton> button = padButtonOf(sdlButton)) pressed.hold(*button);
  pressedSinceRead_ = static_cast<std::uint16_t>(pressedSinceRead_ | pressed.buttons);
}

// Both axes come from the same pad, never a mix of two; on equal deflection the lower instance id
// wins.
Vector2 Gamepads::stick(int xAxis, int yAxis) const {
  Vector2 strongest{0.0f, 0.0f};
  for (const auto& [instance, pad] : pads_) {
    const auto read = [controller = pad](int axis) {
      // SDL's axis range is -32768 to 32767, so full negative would give slightly less than -1
      // without the clamp.
      return std::max(-1.0f, static_cast<float>(SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(axis))) / 32767.0f);
    };
    // SDL's y grows downward; the game's grows upward.
    const Vector2 value{read(xAxis), -read(yAxis)};
    if (glm::length(value) > glm::length(strongest)) strongest = value;
  }
  return strongest;
}

PadState Gamepads::state() {
  PadState state;
  state.leftStick = stick(SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY);
  state.rightStick = stick(SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY);
  // Starts from the latched presses and adds the held buttons below. Reading clears the latch, so
  // a second call in the same frame would miss a short press.
  state.buttons = pressedSinceRead_;
  pressedSinceRead_ = 0;
  for (const auto& [instance, pad] : pads_) {
    for (const auto& [sdl, button] : buttonMap) {
      if (SDL_GameControllerGetButton(pad, sdl)) state.hold(button);
    }
  }
  return state;
}

}  // namespace furtif::front
