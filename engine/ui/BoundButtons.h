// The UI buttons that keys and gamepad buttons stand in for: the one bound to an operation
// ("HitButtonA", "PauseButton") is pressed exactly as a tap would press it, so the rules see
// an ordinary press and a recorded session replays it.
#pragma once

#include <string_view>

#include "platform/UI.h"
#include "platform/World.h"

namespace furtif {

// The first button in creation order that would take a press now (interactable, enabled, on an
// active object) and calls `operation`; null when there is none.
Button* boundButton(World& world, std::string_view operation);

// The game is being played (not paused, not in a menu): time runs and an attack button is there.
bool playing(World& world);

}  // namespace furtif
