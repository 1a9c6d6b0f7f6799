#include "front/Gamepads.h"

#include <SDL.h>

#include <cmath>

namespace furtif::front {

Gamepads::Gamepads() {
  available_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  // The pads present now arrive as SDL_CONTROLLERDEVICEADDED events, as later ones do.
}

Gamepads::~Gamepads() {
  for (auto& [instance, pad] : pads_) SDL_GameControllerClose(pad);
  if (available_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::added(int deviceIndex) {
  if (!available_ || !SDL_IsGameController(deviceIndex)) return;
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

Vector2 Gamepads::stick(int xAxis, int yAxis) const {
  Vector2 strongest{0.0f, 0.0f};
  for (const auto& [instance, pad] : pads_) {
    const auto read = [pad](int axis) {
      return std::max(-1.0f, static_cast<float>(SDL_GameControllerGetAxis(pad, static_cast<SDL_GameControllerAxis>(axis))) / 32767.0f);
    };
    // SDL's y grows downward; the game's grows upward.
    const Vector2 value{read(xAxis), -read(yAxis)};
    if (glm::length(value) > glm::length(strongest)) strongest = value;
  }
  const float length = glm::length(strongest);
  if (length <= deadZone) return {0.0f, 0.0f};
  const float scaled = std::min(1.0f, (length - deadZone) / (1.0f - deadZone));
  return strongest / length * scaled;
}

Vector2 Gamepads::leftStick() const { return stick(SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY); }
Vector2 Gamepads::rightStick() const { return stick(SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY); }

}  // namespace furtif::front
