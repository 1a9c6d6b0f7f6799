// Gamepads through SDL's game-controller API, plugged in and out while the game runs. Each
// stick reads as the strongest deflection among the pads, with a dead zone, y up.
#pragma once

#include <cstdint>
#include <map>

#include "platform/Math.h"

struct _SDL_GameController;

namespace furtif::front {

class Gamepads {
 public:
  // Below this deflection a stick reads centred; beyond it the value grows from 0 again.
  static constexpr float deadZone = 0.2f;

  Gamepads();
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // SDL_CONTROLLERDEVICEADDED (a device index) and SDL_CONTROLLERDEVICEREMOVED (an instance id).
  void added(int deviceIndex);
  void removed(std::int32_t instance);
  int count() const { return static_cast<int>(pads_.size()); }

  Vector2 leftStick() const;
  Vector2 rightStick() const;

 private:
  Vector2 stick(int xAxis, int yAxis) const;

  bool available_ = false;
  std::map<std::int32_t, _SDL_GameController*> pads_;
};

}  // namespace furtif::front
