// Gamepads through SDL's game-controller API, plugged in and out while the game runs, read as
// one pad for the engine's GamepadMapper (engine/input/GamepadMapper.h), which decides what
// each stick and button does: each stick reads as the strongest deflection among the pads (y
// up), a button as held on any of them.
#pragma once

#include <cstdint>
#include <map>

#include "engine/input/GamepadMapper.h"
#include "platform/Math.h"

struct _SDL_GameController;

namespace furtif::front {

class Gamepads {
 public:
  Gamepads();
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // SDL_CONTROLLERDEVICEADDED (a device index) and SDL_CONTROLLERDEVICEREMOVED (an instance id).
  void added(int deviceIndex);
  void removed(std::int32_t instance);
  int count() const { return static_cast<int>(pads_.size()); }

  // SDL_CONTROLLERBUTTONDOWN: the button reads held in the next state even if it is already up
  // again, so a press shorter than a frame still acts.
  void buttonWentDown(int sdlButton);
  // Every pad as one, now; clears the presses kept since the last call.
  PadState state();

 private:
  Vector2 stick(int xAxis, int yAxis) const;

  bool available_ = false;
  std::map<std::int32_t, _SDL_GameController*> pads_;
  std::uint16_t pressedSinceRead_ = 0;
};

}  // namespace furtif::front
