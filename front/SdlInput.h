// SDL's keyboard and touch devices in the game's terms. The mouse's left button is finger 0;
// each real touch gets the lowest free finger id from 1 for as long as it is down. Keys get the
// game's key codes (platform/Input.h); what each then does is the KeyRouter's. What reaches the
// game goes through the input service's feeding side, which also records it when a session is
// recorded.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "platform/Math.h"

namespace furtif {
class World;
}

namespace furtif::front {

inline constexpr int mouseFinger = 0;

// The game's code for an SDL key code, or -1 for a key the game has no code for.
int gameKeyCode(std::int32_t sdlKey);

class SdlInput {
 public:
  explicit SdlInput(World& world) : world_(world) {}

  // The game finger of an SDL touch; `create` assigns one to a new touch. -1 when unknown.
  int touchFinger(std::int64_t device, std::int64_t finger, bool create);
  void releaseTouchFinger(std::int64_t device, std::int64_t finger);

  void fingerDown(int finger, Vector2 point);
  void fingerMove(int finger, Vector2 point);
  void fingerUp(int finger, Vector2 point);
  void screenSize(int width, int height);
  // The window lost focus: every finger lifts and every key is released.
  void releaseAll();

 private:
  World& world_;
  std::map<std::pair<std::int64_t, std::int64_t>, int> touches_;
};

}  // namespace furtif::front
